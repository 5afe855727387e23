// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>
#include <cstdint>

#include "platform/event_pump.h"

namespace kivro::link {

// Time base of the link. Its clock counts in the units of the device's time
// limits: 55 for every whole 50 ms since it was reset, read off the event
// processing's monotonic clock. A wait for a limit sleeps until the moment the
// clock passes it; nothing has to tick in between.
class LinkClock {
public:
    static constexpr std::int64_t kUnitsPerTick = 55;
    static constexpr std::chrono::milliseconds kTick{50};

    // A time limit in the clock's count. A wait that began at the clock's
    // value v ends once the clock passes v + units_of(limit): on the tick at
    // which the limit has passed in full (950 ms, 19 ticks: a count of 1044).
    // A limit between two ticks lasts until the later one.
    static constexpr std::int64_t units_of(std::chrono::milliseconds limit) {
        const std::int64_t ticks = (limit + kTick - std::chrono::milliseconds(1)) / kTick;
        return kUnitsPerTick * ticks - 1;
    }

    LinkClock(platform::EventPump& pump, const platform::Clock& clock)
        : pump_(pump), clock_(clock), epoch_(pump.now()) {}

    // 64 bits: it never wraps, however long the program runs.
    std::int64_t tick_clock() const { return kUnitsPerTick * ((pump_.now() - epoch_) / kTick); }
    void reset_clock() { epoch_ = pump_.now(); }

    // Lets the event processing run once: returns after an event, or once
    // tick_clock() has passed `units` (at once when it has).
    void wait_past(std::int64_t units);
    // The moment tick_clock() passes `units`.
    platform::EventPump::Time moment_past(std::int64_t units) const;
    // When one of the waits above last let the event processing run.
    platform::EventPump::Time events_ran() const { return events_ran_; }

    // Lets the event processing run until s seconds have passed on the time of
    // day. A wait across midnight ends too.
    void wait_seconds(double s);

    double time_of_day() const { return clock_.seconds_since_midnight(); }
    platform::EventPump& pump() { return pump_; }

private:
    platform::EventPump& pump_;
    const platform::Clock& clock_;
    platform::EventPump::Time epoch_;
    platform::EventPump::Time events_ran_ = epoch_;
};

// Seconds from `from` to `to` on a clock of seconds since midnight, taking a
// wrap at midnight into account (the result is never negative).
double seconds_between(double from, double to);

}  // namespace kivro::link
