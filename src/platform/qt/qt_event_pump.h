// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSocketNotifier>

#include "platform/event_pump.h"
#include "platform/posix/deadline_timer.h"

namespace kivro::platform::qt {

// Qt's event processing. A wait with a deadline arms one timer for it; the
// program has no other timer, so with nothing to wait for it sleeps. The timer
// is a descriptor the event loop watches, not a Qt timer: the loop's sleep
// then carries no time-out of its own.
class QtEventPump : public EventPump {
public:
    QtEventPump();
    void do_events() override;
    void wait_events() override;
    void wait_events_until(Time deadline) override;
    Time now() const override { return std::chrono::steady_clock::now(); }

private:
    posix::DeadlineTimer alarm_;
    QSocketNotifier alarm_notifier_{alarm_.fd(), QSocketNotifier::Read};
};

}  // namespace kivro::platform::qt
