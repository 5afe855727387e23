// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Event processing for the core without a window system, for the end-to-end
// tests: one poll() over the watched descriptors, bounded by the wait's
// deadline and the tests' 50 ms heartbeat. Plain C++ and POSIX, single thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/event_pump.h"
#include "sim/tick_source.h"

namespace kivro::sim {

// Something the pump watches: a descriptor, and optionally a line that has to
// be looked at now and then because no descriptor reports its changes.
class PollSource {
public:
    virtual ~PollSource() = default;
    // The descriptor to watch and for what (POLLIN, POLLOUT); -1 or no events:
    // nothing to watch at the moment.
    virtual int poll_fd() const = 0;
    virtual short poll_events() const = 0;
    // The descriptor is ready or in error. True when an event was delivered to
    // the program; a source that sees a hang-up must stop watching (else the
    // next poll returns at once and the pump spins).
    virtual bool on_ready(short revents) = 0;
    // Longest sleep while something must be looked at without a descriptor;
    // -1 when nothing.
    virtual int max_sleep_ms() const { return -1; }
    // Looks at that something after a sleep; true when an event was delivered.
    virtual bool check() { return false; }
};

class PollPump : public platform::EventPump, public TickSource {
public:
    static constexpr int kTickMs = 50;

    PollPump();
    void add(PollSource& s);
    void remove(PollSource& s);

    void do_events() override;
    // Sleep until a source delivers an event, the next tick is due or the
    // deadline passes.
    void wait_events() override;
    void wait_events_until(Time deadline) override;
    Time now() const override { return Clock::now(); }
    void set_tick_handler(std::function<void()> on_tick) override { on_tick_ = std::move(on_tick); }

    std::uint64_t ticks() const { return ticks_; }

private:
    using Clock = std::chrono::steady_clock;
    // One poll() of at most timeout_ms; true when a source delivered an event.
    bool poll_once(int timeout_ms);
    bool tick_if_due();

    std::vector<PollSource*> sources_;
    std::function<void()> on_tick_;
    Clock::time_point next_tick_;
    std::uint64_t ticks_ = 0;
};

}  // namespace kivro::sim
