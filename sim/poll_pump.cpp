// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/poll_pump.h"

#include <poll.h>

#include <algorithm>

namespace kivro::sim {

PollPump::PollPump() : next_tick_(Clock::now() + std::chrono::milliseconds(kTickMs)) {}

void PollPump::add(PollSource& s) { sources_.push_back(&s); }

void PollPump::remove(PollSource& s) { sources_.erase(std::remove(sources_.begin(), sources_.end(), &s), sources_.end()); }

// For example, with next_tick_ at 100 and a check at 260, adding 50 gives 150, which is still
// past. The tick is therefore rescheduled to 310, and a single tick fires.
bool PollPump::tick_if_due() {
    const auto now = Clock::now();
    if (now < next_tick_) return false;
    // One tick however late we are, as a window timer does: no burst of ticks
    // after a long handler.
    next_tick_ += std::chrono::milliseconds(kTickMs);
    if (next_tick_ <= now) next_tick_ = now + std::chrono::milliseconds(kTickMs);
    ++ticks_;
    if (on_tick_) on_tick_();
    return true;
}

// The sleep shrinks to the smallest max_sleep_ms of any source. Sources without a descriptor or
// events are left out of poll but still limit the sleep and get check().
bool PollPump::poll_once(int timeout_ms) {
    std::vector<pollfd> fds;
    std::vector<PollSource*> owners;
    for (PollSource* s : sources_) {
        const int max = s->max_sleep_ms();
        if (max >= 0) timeout_ms = std::min(timeout_ms, max);
        if (s->poll_fd() >= 0 && s->poll_events() != 0) {
            fds.push_back({s->poll_fd(), s->poll_events(), 0});
            owners.push_back(s);
        }
    }
    // A negative time left is clamped to 0, so poll returns at once instead of blocking without
    // limit.
    const int r = ::poll(fds.data(), fds.size(), std::max(timeout_ms, 0));
    bool delivered = false;
    if (r > 0) {
        // A handler may add or remove sources: deliver by the list taken above,
        // to sources still registered.
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            if (std::find(sources_.begin(), sources_.end(), owners[i]) == sources_.end()) continue;
            delivered |= owners[i]->on_ready(fds[i].revents);
        }
    }
    // check runs on every registered source after each poll, whether the poll slept, timed out or
    // saw events.
    for (std::size_t i = 0; i < sources_.size(); ++i) delivered |= sources_[i]->check();
    return delivered;
}

void PollPump::do_events() {
    poll_once(0);
    tick_if_due();
}

void PollPump::wait_events() { wait_events_until(Time::max()); }

// A due tick ends the wait first. Past the deadline, one non-blocking poll still delivers ready
// sources. Otherwise the sleep is bounded by the next tick and the deadline, and a wake-up that
// delivered nothing loops again.
void PollPump::wait_events_until(Time deadline) {
    for (;;) {
        if (tick_if_due()) return;
        const Time t = Clock::now();
        if (t >= deadline) {
            poll_once(0);
            return;
        }
        // Rounding up keeps poll from waking just before the tick or deadline and then spinning
        // through zero-length waits.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min(next_tick_, deadline) - t).count();
        if (poll_once(static_cast<int>(left))) return;
        if (Clock::now() >= deadline) return;
    }
}

}  // namespace kivro::sim
