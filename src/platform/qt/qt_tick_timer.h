#pragma once
#include <QTimer>

#include <functional>

#include "platform/event_pump.h"

namespace kivro::platform::qt {

// The link's 50 ms timer; runs from construction on.
class QtTickTimer : public TickSource {
public:
    static constexpr int kIntervalMs = 50;

    QtTickTimer();
    void set_tick_handler(std::function<void()> on_tick) override { on_tick_ = std::move(on_tick); }

private:
    QTimer timer_;
    std::function<void()> on_tick_;
};

}  // namespace kivro::platform::qt
