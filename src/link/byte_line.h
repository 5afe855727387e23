// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial line as the link sees it, one byte at a time: received bytes wait
// in a small ring filled by the port's receive event, bytes go out unchanged,
// and every wait (for a byte, for a change of CTS) lets the event processing
// run and ends at its limit on the tick clock or when the program is ending.
// While the device answers each byte at once, the answer is taken with the
// port's brief wait (one call instead of a wait and a read), and the event
// processing then runs at least every kEventsEvery.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "link/link_clock.h"
#include "link/stop_request.h"
#include "platform/serial_port.h"

namespace kivro::link {

class ByteLine {
public:
    static constexpr int kRingSize = 11;  // holds at most 10 unread bytes
    // While the device answers at once, bytes are taken with the port's brief
    // wait, and the event processing runs at least this often.
    static constexpr std::chrono::milliseconds kEventsEvery{5};

    ByteLine(platform::SerialPort& port, LinkClock& link_clock, const StopRequest& stop);
    ByteLine(const ByteLine&) = delete;
    ByteLine& operator=(const ByteLine&) = delete;

    // Receive ring.
    static int ring_next(int i) { return i == kRingSize - 1 ? 0 : i + 1; }
    void ring_put(std::uint8_t b);
    // Empties the ring and drops what the port still holds from an earlier
    // exchange.
    void ring_reset();
    bool ring_empty() const { return ring_tail_ == ring_head_; }
    bool ring_full() const { return ring_next(ring_head_) == ring_tail_; }
    int ring_head() const { return ring_head_; }
    int ring_tail() const { return ring_tail_; }

    // The port's receive event: moves received bytes into the ring while it has
    // room. Bytes that do not fit stay in the port's own buffer until a wait
    // makes room, so none is ever lost.
    void on_receive_event();

    // The next received byte, or 0 when `limit` clock units passed first (then
    // rx_timed_out() is true) or when the program is ending (then
    // cut_short() is true).
    std::uint8_t get_byte(std::int64_t limit);
    bool rx_timed_out() const { return rx_timed_out_; }
    bool cut_short() const { return rx_cut_short_; }

    void send_byte(std::uint8_t b);

    // Waits of a block being sent: the limit counts from `start` for the whole
    // block.
    enum class Wait { Got, TimedOut, Quit };
    Wait await_byte(std::int64_t start, std::int64_t limit, std::uint8_t& out);
    // Until CTS is no longer `from`.
    Wait await_cts_change(std::int64_t start, std::int64_t limit, bool from);
    bool cts() const { return port_.cts(); }
    void toggle_rts() { port_.set_rts(!port_.rts()); }

    std::int64_t now() const { return link_clock_.tick_clock(); }
    bool port_open() const { return port_.is_open(); }
    // The device went away: every wait ends at once as if its limit had run out.
    bool port_gone() const { return port_.state() == platform::PortState::Gone; }
    void set_line_settings(std::string_view settings) { port_.set_settings(settings); }
    // Lets the event processing run for s seconds of the time of day.
    void pause_seconds(double s) { link_clock_.wait_seconds(s); }

private:
    bool take_from_ring(std::uint8_t& b);
    // Waits for the device's answer with the port's brief wait, when that is
    // safe; false when it did not or nothing came.
    bool take_answer_directly(std::int64_t limit_units);

    platform::SerialPort& port_;
    LinkClock& link_clock_;
    const StopRequest& stop_;

    std::uint8_t rx_ring_[kRingSize] = {};
    int ring_head_ = 0;
    int ring_tail_ = 0;
    // False from a brief wait that found nothing until the device sends again.
    bool device_answers_ = true;
    bool rx_timed_out_ = false;
    bool rx_cut_short_ = false;
};

}  // namespace kivro::link
