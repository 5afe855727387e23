// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <chrono>

#include "platform/posix/lazy_deadline.h"

namespace kivro::platform::posix {

// A timerfd for the deadlines of waits, watched beside the other descriptors;
// set lazily (lazy_deadline.h).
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
    LazyDeadline lazy_;
};

}  // namespace kivro::platform::posix
