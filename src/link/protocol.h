// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language the PC and the device speak over the link, in one place: the
// two block layouts, the control codes, the data block types, the bytes of the
// connection handshake, the time limit of every exchange, and the outcome an
// exchange reports.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kivro::link {

// --- Blocks ------------------------------------------------------------------

// A control block uses bytes 0 and 1: a code from 128 and its complement. A
// data block uses bytes 0 to 67: byte 0 = 0, byte 1 its type, the payload in
// bytes 2 to 65, the CRC high byte in 66 and low byte in 67.
inline constexpr std::size_t kControlBlockLength = 2;
inline constexpr std::size_t kDataBlockLength = 68;
using Block = std::array<std::uint8_t, kDataBlockLength>;
inline constexpr std::size_t kPayloadFirst = 2;
inline constexpr std::size_t kPayloadEnd = 66;
inline constexpr std::size_t kPayloadSize = kPayloadEnd - kPayloadFirst;

struct ControlCode {
    std::uint8_t code;
    std::uint8_t complement;
};

// Control blocks.
inline constexpr ControlCode kReady{250, 5};         // keep-alive; the PC's end of a key command
inline constexpr ControlCode kAck{241, 14};          // the block just received has arrived
inline constexpr ControlCode kLongWait{246, 9};      // the device's next block may take long
inline constexpr ControlCode kReorganise{247, 8};    // reorganise the fixed memory
inline constexpr ControlCode kReadyReply{242, 13};   // a document is taken
inline constexpr ControlCode kRefusalReply{243, 12}; // a document is refused

// Data block types (byte 1).
namespace block_type {
inline constexpr std::uint8_t kDocumentOpening = 1;  // announces a document, both ways
inline constexpr std::uint8_t kInfo = 2;             // a document's information data
inline constexpr std::uint8_t kText = 3;             // document text, more follows
inline constexpr std::uint8_t kLastText = 4;         // the last text block to the device
inline constexpr std::uint8_t kSpeech = 6;           // text to speak: 6 + level, at most 9
inline constexpr std::uint8_t kSpeechLast = 9;
inline constexpr std::uint8_t kKeyCommand = 11;      // a chord on the device
inline constexpr std::uint8_t kMemoryQuery = 12;
inline constexpr std::uint8_t kMemoryReport = 13;
inline constexpr std::uint8_t kNumber = 15;          // a number to speak
}  // namespace block_type

inline bool is_control_block(const Block& b) { return b[0] >= 128; }
// A data block's type (byte 1).
inline std::uint8_t block_type_of(const Block& b) { return b[1]; }
inline bool is_control(const Block& b, ControlCode c) { return b[0] == c.code && b[1] == c.complement; }
inline bool is_data(const Block& b, std::uint8_t type) { return b[0] == 0 && b[1] == type; }

// A control block, the rest of the buffer cleared.
inline Block control_block(ControlCode c) {
    Block b{};
    b[0] = c.code;
    b[1] = c.complement;
    return b;
}
// An empty data block of the given type.
inline Block data_block(std::uint8_t type) {
    Block b{};
    b[1] = type;
    return b;
}

// --- Single bytes ----------------------------------------------------------

// Software handshake: the receiver says it listens (only when the direction
// of the block traffic changes). Also the PC's last byte of the connection
// handshake.
inline constexpr std::uint8_t kReadyByte = 14;

// The connection handshake: each byte the PC sends comes back as its echo.
inline constexpr std::uint8_t kHello = 165;
inline constexpr std::uint8_t kHardwareHandshake = 166;
inline constexpr std::uint8_t kSoftwareHandshake = 167;
// How the receiver confirms each byte of a block: with its echo (software)
// or by toggling its RTS line, which the sender sees as CTS (hardware).
enum class Handshake : std::uint8_t { Hardware, Software };
// The line speed offered: 7 9600, 8 19200, 11 115200 baud.
inline constexpr std::uint8_t kBaudCode = 11;
inline constexpr const char* kHandshakeSettings = "9600,N,8,1";

// --- Time limits -----------------------------------------------------------

// How long an exchange may take: for the whole block when sending, for each
// byte when receiving. The link's clock moves in whole ticks of 50 ms, and a
// limit ends on the tick at which it has passed in full, counted from the
// tick in which the wait began (LinkClock::units_of turns it into the clock's
// count); the limits below are whole ticks.
using TimeLimit = std::chrono::milliseconds;

namespace timeout {
// A block from the PC, every byte confirmed by the device.
inline constexpr TimeLimit kBlockOut{950};
// The device's ack block after a block of the PC.
inline constexpr TimeLimit kAck{950};
// The device's next block while the link stands.
inline constexpr TimeLimit kIdle{3650};
// The next block after a long-wait block.
inline constexpr TimeLimit kLongWait{36400};
// The PC's ready block at the end of a key command.
inline constexpr TimeLimit kCommandDone{1850};
// A speech block: the device takes it, then reports the end of speech (each
// byte of that report may take this long).
inline constexpr TimeLimit kSpeechTaken{1850};
inline constexpr TimeLimit kSpeechSpoken{36400};
// The next block of a document the device sends.
inline constexpr TimeLimit kDocumentBlock{1850};
// The device's memory report after the PC's query.
inline constexpr TimeLimit kMemoryReport{1850};
// The device's ready or refusal reply to the opening block of a document.
inline constexpr TimeLimit kDocumentReply{9100};
// The device's block at the end of a reorganisation of its fixed memory.
inline constexpr TimeLimit kReorganised{436400};
// The connection handshake: each echo, then the device's ready block and the
// PC's.
inline constexpr TimeLimit kHandshakeEcho{950};
inline constexpr TimeLimit kHandshakeReady{1850};
inline constexpr TimeLimit kHandshakeReadyOut{2750};
}  // namespace timeout

// --- Outcomes --------------------------------------------------------------

// How an exchange with the device ended.
enum class Outcome : std::uint8_t {
    Ok,
    TimedOut,  // no byte within the limit
    BadCrc,    // a data block arrived whole but its checksum is wrong
    Quit,      // the program is ending
    Lost,      // the device is out of step: a wrong echo, no ready byte, not the awaited ack
};

// What a failed exchange does to the link.
enum class OnFailure : std::uint8_t {
    // The link is lost; the session goes back to the connection handshake.
    LoseLink,
    // Only the caller hears of it. The requests of a transfer to the device
    // work this way: the key command's closing exchange finds a dead device.
    KeepLink,
};

// The connection handshake: connected, or the step that failed.
enum class Connection : std::uint8_t {
    NoHello,          // no echo of the hello byte (a silent line)
    HandshakeRefused, // the device does not echo the handshake mode
    SpeedRefused,     // the device does not echo the speed code
    NoDeviceReady,    // the device's ready block did not come
    PcReadyNotTaken,  // the device did not take the PC's ready block
    Connected,
};

// The line settings for a speed code; any other code keeps 9600 baud.
const char* settings_for_baud_code(std::uint8_t code);

}  // namespace kivro::link
