// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <functional>

namespace kivro::sim {

// A 50 ms heartbeat of the test worlds (the fake serial pair's virtual clock,
// the poll pump), on which tests hang their guards and timed actions. The
// program has no such timer: its waits sleep until their deadlines.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Called once per tick from the event processing.
    virtual void set_tick_handler(std::function<void()> on_tick) = 0;
};

}  // namespace kivro::sim
