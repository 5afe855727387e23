// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_clock.h"

namespace kivro::link {

double seconds_between(double from, double to) {
    double d = to - from;
    if (d < 0) d += 86400.0;
    return d;
}

platform::EventPump::Time LinkClock::moment_past(std::int64_t units) const {
    // The clock passes `units` at the first whole tick whose count of units is
    // greater.
    const std::int64_t ticks = units < 0 ? 0 : units / kUnitsPerTick + 1;
    return epoch_ + ticks * kTick;
}

void LinkClock::wait_past(std::int64_t units) {
    pump_.wait_events_until(moment_past(units));
    events_ran_ = pump_.now();
}

void LinkClock::wait_seconds(double s) {
    const double start = clock_.seconds_since_midnight();
    for (double waited; (waited = seconds_between(start, clock_.seconds_since_midnight())) <= s;) {
        // Just past the end by the time of day: the loop then ends without
        // another wake-up.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::duration<double>(s - waited));
        pump_.wait_events_until(pump_.now() + left + std::chrono::milliseconds(1));
        events_ran_ = pump_.now();
    }
}

}  // namespace kivro::link
