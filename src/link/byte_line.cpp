// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/byte_line.h"

namespace kivro::link {

ByteLine::ByteLine(platform::SerialPort& port, LinkClock& link_clock, const StopRequest& stop)
    : port_(port), link_clock_(link_clock), stop_(stop) {
    port_.set_event_handler([this] { on_receive_event(); });
}

void ByteLine::ring_put(std::uint8_t b) {
    rx_ring_[ring_head_] = b;
    ring_head_ = ring_next(ring_head_);
}

void ByteLine::ring_reset() {
    // Whatever the port still holds belongs to an earlier exchange.
    if (port_.is_open()) port_.discard_input();
    ring_head_ = 0;
    ring_tail_ = 0;
}

void ByteLine::on_receive_event() {
    std::uint8_t b;
    while (!ring_full() && port_.read_byte(b)) {
        ring_put(b);
        device_answers_ = true;
    }
}

bool ByteLine::take_from_ring(std::uint8_t& b) {
    if (ring_empty()) {
        on_receive_event();
        if (ring_empty()) return false;
    }
    b = rx_ring_[ring_tail_];
    ring_tail_ = ring_next(ring_tail_);
    return true;
}

std::uint8_t ByteLine::get_byte(std::int64_t limit) {
    rx_timed_out_ = false;
    rx_cut_short_ = false;
    const std::int64_t start = link_clock_.tick_clock();
    for (;;) {
        std::uint8_t b;
        if (take_from_ring(b)) return b;
        if (stop_.stopping()) break;
        if (!take_answer_directly(start + limit)) link_clock_.wait_past(start + limit);
        if (take_from_ring(b)) return b;
        if (link_clock_.tick_clock() > start + limit || port_gone()) {
            rx_timed_out_ = true;
            return 0;
        }
        if (stop_.stopping()) break;
    }
    rx_cut_short_ = true;
    return 0;
}

bool ByteLine::take_answer_directly(std::int64_t limit_units) {
    // Only while the window's events were handled a moment ago, and only with
    // time to spare before the limit: the brief wait holds everything else
    // up, and a limit must still end within a tick of its moment. A brief wait
    // that found nothing cost a wake-up for nothing; after one, the line waits
    // in the event loop until the device sends again.
    if (!device_answers_) return false;
    const auto now = link_clock_.pump().now();
    if (now - link_clock_.events_ran() >= kEventsEvery) return false;
    if (link_clock_.moment_past(limit_units) - now <= platform::kBriefWait + LinkClock::kTick) return false;
    if (!port_.wait_briefly_for_bytes()) {
        device_answers_ = false;
        return false;
    }
    on_receive_event();
    return true;
}

void ByteLine::send_byte(std::uint8_t b) {
    if (port_.is_open()) port_.write_byte(b);
}

ByteLine::Wait ByteLine::await_byte(std::int64_t start, std::int64_t limit, std::uint8_t& out) {
    for (;;) {
        if (take_from_ring(out)) return Wait::Got;
        if (!take_answer_directly(start + limit)) link_clock_.wait_past(start + limit);
        if (take_from_ring(out)) return Wait::Got;
        if (link_clock_.tick_clock() > start + limit || port_gone()) return Wait::TimedOut;
        if (stop_.stopping()) return Wait::Quit;
    }
}

ByteLine::Wait ByteLine::await_cts_change(std::int64_t start, std::int64_t limit, bool from) {
    if (port_.cts() != from) return Wait::Got;
    struct Watch {
        platform::SerialPort& p;
        explicit Watch(platform::SerialPort& port) : p(port) { p.set_cts_watch(true); }
        ~Watch() { p.set_cts_watch(false); }
    } watch(port_);
    for (;;) {
        if (port_.cts() != from) return Wait::Got;
        link_clock_.wait_past(start + limit);
        if (port_gone()) return Wait::TimedOut;
        if (port_.cts() != from) return Wait::Got;
        if (link_clock_.tick_clock() > start + limit) return Wait::TimedOut;
        if (stop_.stopping()) return Wait::Quit;
    }
}

}  // namespace kivro::link
