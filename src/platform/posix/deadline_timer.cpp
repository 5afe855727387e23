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
    // steady_clock is CLOCK_MONOTONIC on Linux, so deadlines go to the kernel as they are.
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        std::fprintf(stderr, "timerfd_create: %s\n", std::strerror(errno));
        std::abort();
    }
}

DeadlineTimer::~DeadlineTimer() { ::close(fd_); }

void DeadlineTimer::arm_by(Time deadline, Time now) {
    if (armed_ && armed_for_ <= deadline && armed_for_ > now) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
    armed_ = true;
    armed_for_ = deadline;
}

void DeadlineTimer::gone_off() {
    std::uint64_t expirations = 0;
    while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    armed_ = false;
}

}  // namespace kivro::platform::posix
