// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/channel.h"

namespace kivro::link {

Channel::Channel(ByteLine& line, HandshakeSource handshake) : line_(line), handshake_(std::move(handshake)) {}

// Only a failure with LoseLink clears the link flag; success never sets it, since only the
// connection handshake does.
Outcome Channel::settle(Outcome o, OnFailure f) {
    if (o != Outcome::Ok && f == OnFailure::LoseLink) link_active_ = false;
    return o;
}

Outcome Channel::send(const Block& block, TimeLimit t, OnFailure f) { return settle(block_send(block, t), f); }

// The message is overwritten only on Ok, so on failure the caller's message keeps its value.
Outcome Channel::receive(Message& message, TimeLimit t, OnFailure f) {
    Block block{};
    const Outcome o = block_rcv(block, t);
    if (o == Outcome::Ok) message = decode(block);
    return settle(o, f);
}

Outcome Channel::await_ack(TimeLimit t, OnFailure f) {
    Message answer;
    // Receives with KeepLink so that the caller's OnFailure is applied once, below, also to a
    // wrong block.
    Outcome o = receive(answer, t, OnFailure::KeepLink);
    if (o == Outcome::Ok && !std::holds_alternative<Acknowledgement>(answer)) o = Outcome::Lost;
    return settle(o, f);
}

Outcome Channel::send_acknowledged(const Block& block, TimeLimit out, TimeLimit ack, OnFailure f) {
    const Outcome o = block_send(block, out);
    if (o != Outcome::Ok) return settle(o, f);
    return await_ack(ack, f);
}

// The ack goes out only after a good block, and a failure to send it is settled with the caller's
// OnFailure.
Outcome Channel::receive_acknowledged(DocumentBlock& document_block, TimeLimit t, OnFailure f) {
    Block block{};
    const Outcome o = block_rcv(block, t);
    if (o != Outcome::Ok) return settle(o, f);
    document_block = decode_document_block(block);
    return send(encode(Acknowledgement{}), timeout::kBlockOut, f);
}

Outcome Channel::request(const Block& out, Message& reply, TimeLimit reply_within, OnFailure f) {
    const Outcome o = send_acknowledged(out, timeout::kBlockOut, timeout::kAck, f);
    // This failure is already settled by send_acknowledged.
    if (o != Outcome::Ok) return o;
    return receive(reply, reply_within, f);
}

void Channel::send_and_feed(Block& block, std::size_t i) {
    line_.send_byte(block[i]);
    crc_.update(block[i]);
    // After byte 65 is fed, two zero bytes are fed and the register is the CRC; it goes into bytes
    // 66 and 67, which the loop sends next.
    if (i == kPayloadEnd - 1) {
        crc_.update(0);
        const std::uint16_t crc = crc_.update(0);
        block[kPayloadEnd] = static_cast<std::uint8_t>(crc >> 8);
        block[kPayloadEnd + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    }
}

Outcome Channel::block_send(const Block& out, TimeLimit t) {
    // A copy, because send_and_feed writes the CRC into the block.
    Block block = out;
    const std::int64_t start = line_.now();
    // One limit counted from start covers the whole block, not each byte.
    const std::int64_t limit = LinkClock::units_of(t);
    crc_.reset();
    // A control block is 2 bytes and gets no CRC, because byte 65 is never reached.
    const std::size_t length = is_control_block(block) ? kControlBlockLength : kDataBlockLength;
    auto failed = [](ByteLine::Wait w) { return w == ByteLine::Wait::TimedOut ? Outcome::TimedOut : Outcome::Quit; };

    if (software_handshake()) {
        // The ready byte is awaited only when the traffic changes direction, that is, after a
        // receive.
        const bool was_send = last_was_send_;
        last_was_send_ = true;
        std::uint8_t b = 0;
        if (!was_send) {
            // After a receive the device tells us with the ready byte that it listens.
            const ByteLine::Wait w = line_.await_byte(start, limit, b);
            if (w != ByteLine::Wait::Got) return failed(w);
            if (b != kReadyByte) return Outcome::Lost;
        }
        for (std::size_t i = 0; i < length; ++i) {
            send_and_feed(block, i);
            const ByteLine::Wait w = line_.await_byte(start, limit, b);
            if (w != ByteLine::Wait::Got) return failed(w);
            // An echo that differs from the byte sent is Lost, not a timeout.
            if (b != block[i]) return Outcome::Lost;
        }
        return Outcome::Ok;
    }

    // Hardware handshake: the first byte goes out at once; every later byte, and
    // the final success, waits for the device to toggle our CTS line.
    bool c = line_.cts();
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) {
            const ByteLine::Wait w = line_.await_cts_change(start, limit, c);
            if (w != ByteLine::Wait::Got) return failed(w);
            c = !c;
        }
        send_and_feed(block, i);
    }
    // The toggle after the last byte confirms the whole block.
    const ByteLine::Wait w = line_.await_cts_change(start, limit, c);
    if (w != ByteLine::Wait::Got) return failed(w);
    return Outcome::Ok;
}

Outcome Channel::block_rcv(Block& block, TimeLimit t) {
    const std::int64_t limit = LinkClock::units_of(t);
    crc_.reset();
    // The mirror of block_send: the PC announces that it listens only when the previous block went
    // out; last_was_send_ is cleared in either handshake.
    if (software_handshake() && last_was_send_) line_.send_byte(kReadyByte);
    last_was_send_ = false;
    std::uint16_t reg = 0;
    for (std::size_t i = 0; i < kDataBlockLength; ++i) {
        const std::uint8_t b = line_.get_byte(limit);
        if (line_.rx_timed_out()) return Outcome::TimedOut;
        // A wait cut short by quitting yields no byte: the block is incomplete
        // and must not pass as received.
        if (line_.cut_short()) {
            block[i] = 0;
            return Outcome::Quit;
        }
        block[i] = b;
        if (software_handshake())
            line_.send_byte(b);
        else
            line_.toggle_rts();
        // Every byte, CRC bytes included, is fed; an intact data block leaves the register at 0.
        reg = crc_.update(b);
        // A control block is complete after its second byte and has no CRC to check.
        if (i + 1 == kControlBlockLength && is_control_block(block)) return Outcome::Ok;
    }
    return reg == 0 ? Outcome::Ok : Outcome::BadCrc;
}

}  // namespace kivro::link
