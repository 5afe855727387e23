// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An event processing with nothing to process and a clock that stands at
// noon: enough for code that lets the events run now and then while it works.
#include "platform/event_pump.h"

namespace kivro::fuzz {

struct QuietPump : platform::EventPump {
    void do_events() override {}
    void wait_events() override {}
    void wait_events_until(Time) override {}
    Time now() const override { return {}; }
};

struct NoonClock : platform::Clock {
    double seconds_since_midnight() const override { return 12 * 3600.0; }
};

}  // namespace kivro::fuzz
