#pragma once
// The window's event processing and the clocks. Every wait of the program is a
// loop around wait_events(): it blocks until something happens (a received
// byte, a line change, a timer tick, a user action) and handles it. Nothing
// spins: the 50 ms timer guarantees a wake-up at least once per tick.
#include <functional>

namespace kivro::platform {

class EventPump {
public:
    virtual ~EventPump() = default;
    // Handles whatever is pending and returns at once.
    virtual void do_events() = 0;
    // Blocks until at least one event has been handled (at most one 50 ms tick).
    virtual void wait_events() = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Time of day in seconds since local midnight, with fractions.
    virtual double seconds_since_midnight() const = 0;
};

// The 50 ms timer: the platform calls the handler once per tick from its event
// processing.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual void set_tick_handler(std::function<void()> on_tick) = 0;
};

}  // namespace kivro::platform
