// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's event processing and the clocks. Every wait of the program is a
// loop around wait_events_until(): it sleeps until something happens (a
// received byte, a line change, a user action) or the wait's deadline comes,
// and handles it. Nothing spins and nothing ticks: with nothing to wait for,
// the program sleeps until the user does something.
#include <chrono>

namespace kivro::platform {

class EventPump {
public:
    // A moment on the pump's monotonic clock.
    using Time = std::chrono::steady_clock::time_point;

    virtual ~EventPump() = default;
    // Handles whatever is pending and returns at once.
    virtual void do_events() = 0;
    // Sleeps until at least one event has been handled, however long that takes.
    virtual void wait_events() = 0;
    // The same, but returns at `deadline` at the latest (at once, after handling
    // what is pending, when it has passed).
    virtual void wait_events_until(Time deadline) = 0;
    // The clock the deadlines are on.
    virtual Time now() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Time of day in seconds since local midnight, with fractions.
    virtual double seconds_since_midnight() const = 0;
};

}  // namespace kivro::platform
