// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device side of every exchange with the PC: both handshakes, the
// connection handshake, blocks with their confirmations, key commands, and the
// speech output (each speech block acknowledged twice: on receipt and when it
// has been spoken). Faults can be injected to test the PC's error paths.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/device_link.h"

namespace kivro::sim {

using Bytes = std::vector<std::uint8_t>;

// One speech or number block the device received.
struct Spoken {
    enum class Kind { Text, Number };
    Kind kind = Kind::Text;
    int level = 0;              // speech level (block type - 6) for texts
    std::string text;           // UTF-8, for texts
    std::int32_t number = 0;    // for numbers
    std::uint8_t arg = 0;       // the number block's second argument
    Bytes payload;              // bytes 2 to 65 as received
};

struct Faults {
    int drop_byte = -1;          // in the next block sent: this byte index is not sent
    int corrupt_byte = -1;       // in the next block sent: this byte goes out with its bits inverted
    bool speech_never_ends = false;  // acknowledge speech on receipt, never report its end
    int handshake_answer = -1;   // answer this byte to the PC's handshake-mode offer instead of echoing
    bool silent = false;         // ignore the PC completely
};

class Device {
public:
    enum class Rx { Ok, Timeout, BadCrc };

    explicit Device(DeviceLink& link);

    DeviceLink& link() { return link_; }

    // The handshake this device speaks; learned from the PC's offer in the
    // connection handshake (167 software, 166 hardware).
    bool sw_hs = true;
    // The handshake the device is set to. Unset, it takes the one the PC
    // offers; set, it answers an offer of the other one with its own byte
    // (telling the PC its setting) and waits for the PC's next attempt.
    std::optional<bool> set_sw_hs;
    // How long the device waits for each byte inside a block.
    int byte_timeout_ms = 2000;
    // How long the device takes to speak one block.
    int speech_ms = 0;
    Faults faults;
    // True when the device's last block operation was a send: the ready byte of
    // the software handshake is exchanged only when the direction changes.
    bool last_was_send = false;

    // Waits up to timeout_ms for the PC to open the connection handshake and
    // completes it. True when connected.
    bool accept_connection(int timeout_ms);

    // Sends a control block (2 bytes) or a data block (66 bytes given, the CRC
    // is added). False when the PC did not confirm a byte in time.
    bool send_block(Bytes block);
    // Receives one block; the first byte may take first_byte_timeout_ms.
    Rx recv_block(Bytes& out, int first_byte_timeout_ms);

    // The ready block as keep-alive, and the long-wait block; each waits for the
    // PC's acknowledgement.
    bool send_ready();
    bool send_long_wait();

    // One key command: the block, the PC's ack, then the PC's work (speech and
    // whatever handlers are installed) until the ready block that ends the
    // command, which the device acknowledges. False when the link broke.
    bool key(std::uint8_t code, std::uint8_t flags = 0, std::uint8_t extra = 0);
    // Serves the PC's blocks until its ready block (acknowledged) arrives.
    bool serve_until_ready(int timeout_ms);

    // Handlers for blocks other than speech, numbers and the ready block (memory
    // query, documents...). Return true when the block was handled; the
    // handler sends whatever answers the block needs.
    using BlockHandler = std::function<bool(Device&, const Bytes&)>;
    void add_handler(BlockHandler h) { handlers_.push_back(std::move(h)); }

    std::vector<Spoken> spoken;
    std::function<void(const Spoken&)> on_spoken;
    // Texts only, in order (numbers as their decimal text).
    std::vector<std::string> spoken_texts() const;

    static Bytes key_block(std::uint8_t code, std::uint8_t flags, std::uint8_t extra);
    static Bytes control(std::uint8_t code) { return Bytes{code, static_cast<std::uint8_t>(255 - code)}; }
    static bool is_control(const Bytes& b, std::uint8_t code) {
        return b.size() == 2 && b[0] == code && b[1] == 255 - code;
    }
    bool expect_ack(int timeout_ms);

private:
    bool send_byte_confirmed(std::uint8_t b);
    bool handle_speech(const Bytes& block);

    DeviceLink& link_;
    std::vector<BlockHandler> handlers_;
};

// The CRC-16 of the link over `data` (polynomial 0x1021, initial 0, no reflection).
std::uint16_t crc16(const std::uint8_t* data, std::size_t n);

}  // namespace kivro::sim
