// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel to the device: blocks over the byte line, every byte confirmed
// by the receiver before the next one goes (an echo in software handshake, an
// RTS/CTS toggle in hardware handshake), data blocks checked by their CRC; the
// connection handshake; and whether the link stands.
//
// Every other part of the program talks to the device through the exchanges
// below. Each names its time limit and reports a typed outcome; when one
// fails, the channel marks the link lost (unless the caller asked to keep it),
// and the session then goes back to the connection handshake. No one else
// decides that the link is lost. Every block from the device is decoded here,
// once, as it arrives; the callers get the message.
#include <cstdint>
#include <functional>
#include <optional>

#include "link/byte_line.h"
#include "link/crc16.h"
#include "link/messages.h"
#include "link/protocol.h"

namespace kivro::link {

// The handshake in use, asked afresh for every block: the menu and the
// device may switch it between two blocks.
using HandshakeSource = std::function<Handshake()>;

class Channel {
public:
    Channel(ByteLine& line, HandshakeSource handshake);
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // --- The connection ------------------------------------------------------
    // The connection handshake: hello, handshake mode and speed code, each
    // echoed by the device; then the line at that speed, the ready byte, the
    // device's ready block and the PC's. Afterwards the link stands, or the
    // result names the step that failed.
    Connection connect_device();
    bool link_active() const { return link_active_; }
    // After a handshake refused because the device is set to the other
    // handshake: that handshake (true software); empty otherwise.
    std::optional<bool> device_sw_hs() const { return device_sw_hs_; }
    // The port went away under the link; it opens again by itself.
    bool port_gone() const { return line_.port_gone(); }
    // No port under the link (it did not open): nothing to connect to.
    bool port_open() const { return line_.port_open(); }
    // The conversation is over; the next one starts with the connection
    // handshake. At start, after a port change, and when the session ends it
    // (a document that was not stored).
    void end_conversation() { link_active_ = false; }

    // --- Exchanges ---------------------------------------------------------
    // One block to the device; the CRC of a data block is added here.
    Outcome send(const Block& block, TimeLimit t, OnFailure f = OnFailure::LoseLink);
    // One block from the device (a control block after 2 bytes, a data block
    // after 68 with a good CRC), decoded. On failure `message` is left as it
    // was.
    Outcome receive(Message& message, TimeLimit t, OnFailure f = OnFailure::LoseLink);
    // The device's ack block; any other block is Lost.
    Outcome await_ack(TimeLimit t, OnFailure f = OnFailure::LoseLink);
    // A block out, then the device's ack block.
    Outcome send_acknowledged(const Block& block, TimeLimit out, TimeLimit ack, OnFailure f = OnFailure::LoseLink);
    // The next block of a document the device sends, decoded as such, then
    // the PC's ack block.
    Outcome receive_acknowledged(DocumentBlock& block, TimeLimit t, OnFailure f = OnFailure::LoseLink);
    // A request acknowledged by the device, then its reply (whatever it is: the
    // caller looks at it).
    Outcome request(const Block& out, Message& reply, TimeLimit reply_within, OnFailure f = OnFailure::LoseLink);

    // --- Where a conversation stands ----------------------------------------
    // True when the last block operation was a send in software handshake: the
    // ready byte 14 goes only when the direction of the block traffic changes.
    bool last_was_send() const { return last_was_send_; }
    // For tests and benchmarks that start in the middle of a conversation,
    // without the handshake: the link stands, and the last block went the
    // given way.
    void assume_connected(bool last_was_send) {
        link_active_ = true;
        last_was_send_ = last_was_send;
    }
    void assume_last_was_send(bool last_was_send) { last_was_send_ = last_was_send; }

private:
    // The block operations themselves; they leave the link state alone.
    Outcome block_send(const Block& block, TimeLimit t);
    Outcome block_rcv(Block& block, TimeLimit t);
    bool software_handshake() const { return handshake_() == Handshake::Software; }
    Outcome settle(Outcome o, OnFailure f);
    // Sends byte i of `block` and feeds the CRC; at byte 65 the CRC goes into
    // bytes 66 and 67, which are sent next.
    void send_and_feed(Block& block, std::size_t i);

    ByteLine& line_;
    HandshakeSource handshake_;
    Crc16 crc_;
    bool link_active_ = false;
    bool last_was_send_ = false;
    std::optional<bool> device_sw_hs_;
};

}  // namespace kivro::link
