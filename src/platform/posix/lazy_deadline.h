// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <time.h>

#include <chrono>
#include <optional>

namespace kivro::platform::posix {

// When a timer for the deadlines of waits must be set anew.
//
// A sleep with a time-out makes the kernel set up and cancel a timer for every
// sleep — for every byte of a link that confirms each byte. A timer kept by
// this rule is set only when a wait needs an earlier deadline than the one
// armed, or the armed one has passed; a later deadline leaves it alone, and
// should it go off first the wait looks at the clock and arms it anew: one
// wake-up instead of a new setting for every byte.
class LazyDeadline {
public:
    using Time = std::chrono::steady_clock::time_point;

    // What to set the timer to (an absolute CLOCK_MONOTONIC time, which
    // steady_clock is on Linux) for a wait until deadline; nothing while the
    // armed one will do.
    std::optional<itimerspec> arm_by(Time deadline, Time now) {
        if (armed_ && armed_for_ <= deadline && armed_for_ > now) return std::nullopt;
        armed_ = true;
        armed_for_ = deadline;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        return when;
    }
    // The timer went off or was replaced: nothing is armed.
    void clear() { armed_ = false; }

private:
    bool armed_ = false;
    Time armed_for_{};
};

}  // namespace kivro::platform::posix
