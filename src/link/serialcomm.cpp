/*
 * Carries link blocks over the serial port byte by byte, and the device confirms each byte before
 * the next goes out. The port's receive handler fills a small ring that the waits drain, and they
 * read the port directly when the ring is empty. Both block routines reset the shared CRC register
 * first, and last_was_send decides whether a ready byte marks a change of direction. Every wait
 * runs the event pump and ends on the tick clock's limit or on a stop request.
 */
#include "link/serialcomm.h"

namespace kivro::link {

Serialcomm::Serialcomm(platform::SerialPort& port, Zeitsteuerung& zeit, const settings::Options& opt,
                       LinkState& state)
    : port_(port), zeit_(zeit), opt_(opt), state_(state) {
    port_.set_event_handler([this] { on_receive_event(); });
}

void Serialcomm::ring_put(std::uint8_t b) {
    // No full check here; the caller tests ring_full first, because a put into a full ring would
    // make head equal tail and read as empty.
    rx_ring_[ring_head_] = b;
    ring_head_ = ring_next(ring_head_);
}

void Serialcomm::ring_reset() {
    // Whatever the port still holds belongs to an earlier exchange.
    if (port_.is_open()) port_.discard_input();
    ring_head_ = 0;
    ring_tail_ = 0;
}

void Serialcomm::on_receive_event() {
    std::uint8_t b;
    while (!ring_full() && port_.read_byte(b)) ring_put(b);
}

bool Serialcomm::take_from_ring(std::uint8_t& b) {
    if (ring_empty()) {
        // An empty ring may only mean that nothing was pulled yet, so the port is read directly
        // before reporting no byte.
        on_receive_event();
        if (ring_empty()) return false;
    }
    b = rx_ring_[ring_tail_];
    ring_tail_ = ring_next(ring_tail_);
    return true;
}

std::uint8_t Serialcomm::get_byte(std::int64_t limit) {
    rx_timed_out_ = false;
    rx_cut_short_ = false;
    const std::int64_t start = zeit_.tick_clock();
    for (;;) {
        std::uint8_t b;
        if (take_from_ring(b)) return b;
        if (state_.stopping()) break;
        zeit_.pump().wait_events();
        if (take_from_ring(b)) return b;
        // start is taken on each call, so each byte gets the full limit; at 55 units a tick, a
        // limit of 200 runs out on the fourth tick (220).
        if (zeit_.tick_clock() > start + limit) {
            rx_timed_out_ = true;
            return 0;
        }
        if (state_.stopping()) break;
    }
    rx_cut_short_ = true;
    return 0;
}

void Serialcomm::send_byte(std::uint8_t b) {
    if (port_.is_open()) port_.write_byte(b);
}

std::uint16_t Serialcomm::block_crc(bool update, std::uint8_t b) {
    if (!update) {
        crc_.reset();
        return 0;
    }
    return crc_.update(b);
}

void Serialcomm::send_and_feed(Block& block, std::size_t i) {
    send_byte(block[i]);
    block_crc(true, block[i]);
    // After byte 65, two zero bytes are fed, and the register they leave is stored high byte first
    // in block[66] and block[67].
    if (i == 65) {
        block_crc(true, 0);
        const std::uint16_t crc = block_crc(true, 0);
        block[66] = static_cast<std::uint8_t>(crc >> 8);
        block[67] = static_cast<std::uint8_t>(crc & 0xFF);
    }
}

Serialcomm::Wait Serialcomm::await_byte(std::int64_t start, std::int64_t limit, std::uint8_t& out) {
    for (;;) {
        if (take_from_ring(out)) return Wait::Got;
        zeit_.pump().wait_events();
        if (take_from_ring(out)) return Wait::Got;
        if (zeit_.tick_clock() > start + limit) return Wait::TimedOut;
        if (state_.stopping()) return Wait::Quit;
    }
}

Serialcomm::Wait Serialcomm::await_cts_change(std::int64_t start, std::int64_t limit, bool from) {
    if (port_.cts() != from) return Wait::Got;
    // Turns the CTS watch on for the loop, and its destructor turns it off again on every return.
    struct Watch {
        platform::SerialPort& p;
        explicit Watch(platform::SerialPort& port) : p(port) { p.set_cts_watch(true); }
        ~Watch() { p.set_cts_watch(false); }
    } watch(port_);
    for (;;) {
        if (port_.cts() != from) return Wait::Got;
        zeit_.pump().wait_events();
        if (port_.cts() != from) return Wait::Got;
        if (zeit_.tick_clock() > start + limit) return Wait::TimedOut;
        if (state_.stopping()) return Wait::Quit;
    }
}

int Serialcomm::block_send(Block& block, std::int32_t t) {
    const std::int64_t start = zeit_.tick_clock();
    // One start and one limit cover the whole block, unlike block_rcv, where each byte restarts
    // the limit.
    const std::int64_t limit = 2 * static_cast<std::int64_t>(t);
    block_crc(false, 0);
    const std::size_t length = is_control_block(block) ? 2 : kDataBlockLength;
    auto result = [](Wait w) { return w == Wait::TimedOut ? kBlockTimeout : kBlockQuit; };

    if (opt_.sw_hs) {
        const bool was_send = last_was_send;
        last_was_send = true;
        std::uint8_t b = 0;
        if (!was_send) {
            // After a receive the device tells us with the ready byte that it listens.
            const Wait w = await_byte(start, limit, b);
            if (w != Wait::Got) return result(w);
            if (b != kReadyByte) return kBlockTimeout;
        }
        for (std::size_t i = 0; i < length; ++i) {
            send_and_feed(block, i);
            const Wait w = await_byte(start, limit, b);
            if (w != Wait::Got) return result(w);
            // Each byte must come back as its own echo; a wrong echo ends the block as a time-out.
            if (b != block[i]) return kBlockTimeout;
        }
        return kBlockOk;
    }

    // Hardware handshake: the first byte goes out at once; every later byte, and
    // the final success, waits for the device to toggle our CTS line.
    bool c = port_.cts();
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) {
            const Wait w = await_cts_change(start, limit, c);
            if (w != Wait::Got) return result(w);
            // c holds the level to wait away from, and each byte sent flips the level that is
            // expected next.
            c = !c;
        }
        send_and_feed(block, i);
    }
    const Wait w = await_cts_change(start, limit, c);
    if (w != Wait::Got) return result(w);
    return kBlockOk;
}

int Serialcomm::block_rcv(Block& block, std::int32_t t) {
    const std::int64_t limit = 2 * static_cast<std::int64_t>(t);
    block_crc(false, 0);
    if (opt_.sw_hs && last_was_send) send_byte(kReadyByte);
    last_was_send = false;
    std::uint16_t reg = 0;
    for (std::size_t i = 0; i < kDataBlockLength; ++i) {
        const std::uint8_t b = get_byte(limit);
        if (rx_timed_out_) return kBlockTimeout;
        // A wait cut short by quitting yields no byte: the block is incomplete
        // and must not pass as received.
        if (rx_cut_short_) {
            block[i] = 0;
            return kBlockTimeout;
        }
        block[i] = b;
        // Each byte is confirmed before the next one comes: by an echo in software handshake, by
        // an RTS flip in hardware handshake.
        if (opt_.sw_hs)
            send_byte(b);
        else
            port_.set_rts(!port_.rts());
        reg = block_crc(true, b);
        // A first byte of 128 or more makes a two-byte block, which is accepted without a CRC
        // check.
        if (i == 1 && block[0] >= 128) return kBlockOk;
    }
    // Run over the data and the two CRC bytes that follow it, the register ends at zero for an
    // intact block.
    return reg == 0 ? kBlockOk : kBlockBadCrc;
}

}  // namespace kivro::link
