// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QSocketNotifier>
#include <memory>

#include "platform/event_pump.h"

namespace kivro::platform::qt {

// Qt's event processing. A wait with a deadline arms one timer for it; the
// program has no other timer, so with nothing to wait for it sleeps.
//
// The timer is a timerfd watched like any descriptor, not a Qt timer: with a Qt
// timer every sleep of the event loop would carry a time-out, and the kernel
// would set up and cancel a timer for each of them — for every byte of a
// transfer. The timerfd is set only when a wait needs an earlier deadline or
// the armed one has passed.
class QtEventPump : public EventPump {
public:
    QtEventPump();
    ~QtEventPump() override;
    QtEventPump(const QtEventPump&) = delete;
    QtEventPump& operator=(const QtEventPump&) = delete;

    void do_events() override;
    void wait_events() override;
    void wait_events_until(Time deadline) override;
    Time now() const override { return std::chrono::steady_clock::now(); }

private:
    void arm(Time deadline);
    void fired();

    int timer_fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Armed for the earliest deadline asked for and not yet passed. A later
    // deadline leaves it alone: should it fire first, the wait simply looks
    // again and arms it anew, which costs one wake-up instead of a new setting
    // of the timer for every byte.
    bool armed_ = false;
    Time armed_for_{};
};

}  // namespace kivro::platform::qt
