// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/deadline_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kivro::platform::posix {

DeadlineTimer::DeadlineTimer() {
    // Non-blocking, so the read in gone_off() never blocks.
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        std::fprintf(stderr, "timerfd_create: %s\n", std::strerror(errno));
        std::abort();
    }
}

DeadlineTimer::~DeadlineTimer() { ::close(fd_); }

void DeadlineTimer::arm_by(Time deadline, Time now) {
    // lazy_ gives a time only when the timer must be set anew; the time is absolute, so a delay
    // before this call does not shift it.
    if (const auto when = lazy_.arm_by(deadline, now)) ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &*when, nullptr);
}

void DeadlineTimer::gone_off() {
    std::uint64_t expirations = 0;
    // Reading the expiration count makes the descriptor unreadable again; EINTR retries, EAGAIN
    // ends the loop.
    while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    // Cleared, so the next arm_by() sets the timer again.
    lazy_.clear();
}

}  // namespace kivro::platform::posix
