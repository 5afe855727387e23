// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_event_pump.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kivro::platform::qt {

QtEventPump::QtEventPump() {
    // steady_clock is CLOCK_MONOTONIC on Linux, so deadlines go to the kernel as they are.
    timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_fd_ < 0) {
        // Without it no time limit could ever end a wait.
        std::fprintf(stderr, "kivrolink: timerfd_create: %s\n", std::strerror(errno));
        std::abort();
    }
    notifier_ = std::make_unique<QSocketNotifier>(timer_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { fired(); });
}

QtEventPump::~QtEventPump() {
    notifier_.reset();
    ::close(timer_fd_);
}

void QtEventPump::do_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventPump::wait_events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventPump::wait_events_until(Time deadline) {
    const Time t = now();
    if (deadline <= t) {
        do_events();
        return;
    }
    if (!armed_ || deadline < armed_for_ || armed_for_ <= t) arm(deadline);
    wait_events();
}

void QtEventPump::arm(Time deadline) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    ::timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
    armed_ = true;
    armed_for_ = deadline;
}

void QtEventPump::fired() {
    std::uint64_t expirations = 0;
    while (::read(timer_fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    armed_ = false;
}

}  // namespace kivro::platform::qt
