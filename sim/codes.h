// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's side of the wire, written down once for the simulator: its
// single bytes, control codes, block types and block layout. The simulator
// keeps its own copy of them (and its own CRC) on purpose, apart from the
// program's link layer, so that a mistake there cannot hide in both ends.
#include <cstddef>
#include <cstdint>

namespace kivro::sim {

// --- Single bytes ------------------------------------------------------------
inline constexpr std::uint8_t kReadyByte = 14;  // software handshake: "I listen"
inline constexpr std::uint8_t kHello = 165;     // the PC opens the connection handshake
inline constexpr std::uint8_t kHardwareHandshake = 166;
inline constexpr std::uint8_t kSoftwareHandshake = 167;

// --- Control codes (a control block is the code and 255 minus it) --------------
inline constexpr std::uint8_t kAck = 241;
inline constexpr std::uint8_t kReadyReply = 242;    // a document is taken
inline constexpr std::uint8_t kRefusalReply = 243;  // a document is refused
inline constexpr std::uint8_t kLongWait = 246;
inline constexpr std::uint8_t kReorganise = 247;
inline constexpr std::uint8_t kReady = 250;
// A first byte from here on makes a control block.
inline constexpr std::uint8_t kFirstControlCode = 128;

// --- Data block types ---------------------------------------------------------
inline constexpr std::uint8_t kOpening = 1;
inline constexpr std::uint8_t kInfo = 2;
inline constexpr std::uint8_t kMoreText = 3;
inline constexpr std::uint8_t kLastText = 4;
inline constexpr std::uint8_t kSpeechFirst = 6;  // 6 + speech level
inline constexpr std::uint8_t kSpeechLast = 9;
inline constexpr std::uint8_t kKeyCommand = 11;
inline constexpr std::uint8_t kMemoryQuery = 12;
inline constexpr std::uint8_t kMemoryReport = 13;
inline constexpr std::uint8_t kNumber = 15;

// --- Block layout -------------------------------------------------------------
// A data block: 0, its type, 64 payload bytes, the CRC high and low byte.
inline constexpr std::size_t kPayloadAt = 2;
inline constexpr std::size_t kPayload = 64;
inline constexpr std::size_t kBlockWithoutCrc = kPayloadAt + kPayload;  // 66
inline constexpr std::size_t kDataBlock = kBlockWithoutCrc + 2;         // 68
inline constexpr std::size_t kControlBlock = 2;

// Payload positions, counted from byte 0 of the block.
inline constexpr std::size_t kKeyCodeAt = 2, kKeyFlagsAt = 3, kKeyExtraAt = 4;
inline constexpr std::size_t kNumberAt = 2, kNumberArgAt = 6;
inline constexpr std::size_t kHeaderAt = 2;  // the 18-byte document header, bytes 2 to 19
inline constexpr std::size_t kLengthAt = 2;  // its length field
inline constexpr std::size_t kB4At = 6, kB5At = 7;
inline constexpr std::size_t kModeAt = 19;
inline constexpr std::size_t kNameAt = 20, kNameEnd = 65;  // a plain file's name
inline constexpr std::size_t kFreeNormalAt = 2, kFreeFixedAt = 6, kReorganiseAddsAt = 10;

}  // namespace kivro::sim
