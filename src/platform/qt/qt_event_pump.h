// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QTimer>

#include "platform/event_pump.h"

namespace kivro::platform::qt {

// Qt's event processing. A wait with a deadline arms one single-shot timer for
// it; the program has no other timer, so with nothing to wait for it sleeps.
class QtEventPump : public EventPump {
public:
    QtEventPump();
    void do_events() override;
    void wait_events() override;
    void wait_events_until(Time deadline) override;
    Time now() const override { return std::chrono::steady_clock::now(); }

private:
    // Armed for the earliest deadline asked for and not yet passed. A later
    // deadline leaves it alone: should it fire first, the wait simply looks
    // again and arms it anew, which costs one wake-up instead of a restart of
    // the timer for every byte.
    QTimer alarm_;
    Time armed_for_{};
};

}  // namespace kivro::platform::qt
