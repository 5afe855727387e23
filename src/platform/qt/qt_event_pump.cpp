// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace kivro::platform::qt {

QtEventPump::QtEventPump() {
    alarm_.setSingleShot(true);
    alarm_.setTimerType(Qt::PreciseTimer);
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
    if (!alarm_.isActive() || deadline < armed_for_) {
        armed_for_ = deadline;
        // Rounded up: the timer never fires before the deadline.
        alarm_.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - t));
    }
    wait_events();
}

}  // namespace kivro::platform::qt
