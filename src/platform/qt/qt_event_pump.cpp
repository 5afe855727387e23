// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace kivro::platform::qt {

QtEventPump::QtEventPump() {
    QObject::connect(&alarm_notifier_, &QSocketNotifier::activated, [this] { alarm_.gone_off(); });
}

void QtEventPump::do_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventPump::wait_events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventPump::wait_events_until(Time deadline) {
    const Time t = now();
    // If the deadline has already passed, pending events are handled without sleeping.
    if (deadline <= t) {
        do_events();
        return;
    }
    // Arms the alarm's descriptor; the alarm notifier then wakes the wait at the deadline.
    alarm_.arm_by(deadline, t);
    wait_events();
}

}  // namespace kivro::platform::qt
