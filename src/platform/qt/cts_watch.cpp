// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/cts_watch.h"

#include <sys/ioctl.h>

namespace kivro::platform::qt {

CtsWatch::CtsWatch(std::function<void()> on_change) : on_change_(std::move(on_change)) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { look(); });
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] { on_wake(); });
}

CtsWatch::~CtsWatch() { close(); }

void CtsWatch::start(posix::TtyPort& tty) {
    if (watching_ && tty_ == &tty) return;
    tty_ = &tty;
    last_ = tty.cts();
    watching_ = true;
    if (!waiter_ && !driver_cannot_wait_) {
        waiter_ = std::make_unique<posix::LineChangeWaiter>(tty.driver(), tty.fd(), TIOCM_CTS);
        if (waiter_->start()) {
            notifier_.setSocket(waiter_->wake_fd());
            notifier_.setEnabled(true);
        } else {
            waiter_.reset();
            driver_cannot_wait_ = true;
        }
    }
    timer_.start(waiter_ ? kGuardMs : kPollMs);
}

void CtsWatch::stop() {
    watching_ = false;
    timer_.stop();
}

void CtsWatch::close() {
    stop();
    end_waiter();
    driver_cannot_wait_ = false;
    tty_ = nullptr;
}

void CtsWatch::end_waiter() {
    // Kept for the next helper thread: perhaps its own signal is being
    // delivered right now.
    notifier_.setSocket(-1);
    if (waiter_) waiter_->stop();
    waiter_.reset();
}

void CtsWatch::on_wake() {
    if (!waiter_) return;
    waiter_->take_wakes();
    if (waiter_->failure() != 0) {
        // The driver has no wait for a line change (or the device is gone, which
        // the port learns from its reads): look at the line as before.
        end_waiter();
        driver_cannot_wait_ = true;
        if (watching_) timer_.start(kPollMs);
    }
    look();
}

void CtsWatch::look() {
    if (!watching_ || !tty_) return;
    const bool c = tty_->cts();
    if (c == last_) return;
    last_ = c;
    on_change_();
}

}  // namespace kivro::platform::qt
