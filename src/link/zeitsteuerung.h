#pragma once
#include <cstdint>

#include "platform/event_pump.h"

namespace kivro::link {

// Time base of the link: a tick counter advanced by the 50 ms timer (55 units a
// tick) and waits on the time of day.
class Zeitsteuerung {
public:
    static constexpr std::int64_t kUnitsPerTick = 55;

    Zeitsteuerung(platform::EventPump& pump, const platform::Clock& clock) : pump_(pump), clock_(clock) {}

    // Called by the 50 ms timer.
    void on_tick() { tick_clock_ += kUnitsPerTick; }
    // 64 bits: it never wraps, however long the program runs.
    std::int64_t tick_clock() const { return tick_clock_; }
    void reset_clock() { tick_clock_ = 0; }

    // Lets the event processing run until s seconds have passed on the time of
    // day. A wait across midnight ends too.
    void wait_seconds(double s);

    double time_of_day() const { return clock_.seconds_since_midnight(); }
    platform::EventPump& pump() { return pump_; }

private:
    platform::EventPump& pump_;
    const platform::Clock& clock_;
    std::int64_t tick_clock_ = 0;
};

// Seconds from `from` to `to` on a clock of seconds since midnight, taking a
// wrap at midnight into account (the result is never negative).
double seconds_between(double from, double to);

}  // namespace kivro::link
