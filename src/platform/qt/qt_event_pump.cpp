#include "platform/qt/qt_event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace kivro::platform::qt {

void QtEventPump::do_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventPump::wait_events() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace kivro::platform::qt
