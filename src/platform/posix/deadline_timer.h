// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>

namespace kivro::platform::posix {

// A timerfd for the deadlines of waits, watched beside the other descriptors.
//
// A sleep with a time-out makes the kernel set up and cancel a timer for every
// sleep — for every byte of a link that confirms each byte. This timer is set
// only when a wait needs an earlier deadline than the one armed, or the armed
// one has passed; a later deadline leaves it alone, and should it go off first
// the wait looks at the clock and arms it anew: one wake-up instead of a new
// setting for every byte.
class DeadlineTimer {
public:
    using Time = std::chrono::steady_clock::time_point;

    // Aborts the program when the kernel gives no timer: without it no time
    // limit could ever end a wait.
    DeadlineTimer();
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // Readable once the timer has gone off.
    int fd() const { return fd_; }
    // The timer goes off at deadline or earlier.
    void arm_by(Time deadline, Time now);
    // Takes note that it went off (the descriptor was readable).
    void gone_off();

private:
    int fd_ = -1;
    bool armed_ = false;
    Time armed_for_{};
};

}  // namespace kivro::platform::posix
