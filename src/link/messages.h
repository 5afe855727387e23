// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the blocks carry, by name: each message the PC and the device
// exchange, with its encode (into a block) and decode (out of one) beside the
// block layout of protocol.h. The channel decodes every block from the device
// once, as it arrives, into a Message (or, inside a document, a
// DocumentBlock); nothing outside the link reads or writes a block by its
// byte positions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "link/protocol.h"

namespace kivro::link {

// --- Numbers in blocks and headers -----------------------------------------

// Byte k of v, k = 0 the least significant.
inline std::uint8_t byte_of(std::int32_t v, int k) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}
// A signed 32-bit number, least significant byte first.
inline std::int32_t bytes_to_int32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}
inline void int32_to_bytes(std::int32_t v, std::uint8_t* out) {
    for (int k = 0; k < 4; ++k) out[k] = byte_of(v, k);
}

// The 64 bytes a data block carries.
using Payload = std::span<const std::uint8_t>;
// A data block's payload; empty for a control block.
Payload payload_of(const Block& block);

// --- Key command (device to PC) ------------------------------------------------

struct KeyCommand {
    std::uint8_t code = 0;   // braille keys pressed together, one bit per dot
    std::uint8_t flags = 0;  // the thumb and blank keys (browser::kThumb, kBlank)
    std::uint8_t extra = 0;
    bool operator==(const KeyCommand&) const = default;
};
Block encode(const KeyCommand& key);
KeyCommand decode_key_command(const Block& block);

// --- Speech and numbers (PC to device) -------------------------------------------

// A text to speak, already in the device's code; the device takes up to 64
// bytes of it. Levels above 3 go out as the last speech type.
struct SpeechText {
    Payload device_text;
    int level = 0;
};
Block encode(const SpeechText& speech);

// A number to speak, and the byte the device takes with it.
struct SpokenNumber {
    std::int32_t value = 0;
    std::uint8_t arg = 0;
    bool operator==(const SpokenNumber&) const = default;
};
Block encode(const SpokenNumber& number);
SpokenNumber decode_spoken_number(const Block& block);

// --- Documents (both ways) --------------------------------------------------------

// The device's 18-byte document header: bytes 2 to 19 of an opening block, and
// stored as it is in the information file N.kvi. The device fields are kept as
// they came; the PC does not read them.
struct DocumentHeader {
    static constexpr std::size_t kSize = 18;
    // Where the length field stands in the header.
    static constexpr std::size_t kLengthAt = 0;

    std::int32_t length = 0;                     // the text's device length
    std::uint8_t b4 = 0;                         // information size, low part
    std::uint8_t b5 = 0;                         // information size, high part
    std::array<std::uint8_t, 4> device_field{};  // bytes 6 to 9
    std::int32_t date = 0;                       // day, month, year (16-bit): see date_code()
    std::array<std::uint8_t, 3> device_flags{};  // bytes 14 to 16
    std::uint8_t mode = 0;                       // 0 copy into normal memory, 1 save as fixed file

    bool operator==(const DocumentHeader&) const = default;

    // The information bytes a reception stores: (32 × b5 + b4) × 8.
    std::int32_t received_info_bytes() const { return (b5 * 32 + b4) * 8; }
    // The information value of an analysis or a transfer: b4 + 256 × b5
    // units of 8 bytes. Both agree while b5 is 0.
    std::uint16_t info_value() const { return static_cast<std::uint16_t>(b4 + 256 * b5); }

    void encode(std::uint8_t* out) const;
    static DocumentHeader decode(const std::uint8_t* in);
    // The header the PC makes up for a plain file of `length` device bytes
    // last changed on `date`.
    static DocumentHeader for_plain_file(std::int32_t length, std::int32_t date);
};

// day + 256 × month + 65536 × year, as the header's date field holds it.
inline std::int32_t date_code(int year, int month, int day) { return year * 65536 + month * 256 + day; }

// The block that announces a document. A plain file sent to the device also
// carries its name, in the device's code.
struct DocumentOpening {
    static constexpr std::size_t kNameSize = 45;

    DocumentHeader header;
    std::array<std::uint8_t, kNameSize> name{};  // 0 after the name

    bool operator==(const DocumentOpening&) const = default;
};
Block encode(const DocumentOpening& opening);
DocumentOpening decode_opening(const Block& block);

// Information data and text of a document, up to 64 bytes a block; the rest
// of the block is 0. The last text block to the device has a type of its own.
Block encode_info(Payload bytes);
Block encode_text(Payload bytes, bool last);

// The device's answer to a document's opening block; empty for any other block.
enum class DocumentReply : std::uint8_t { Ready, Refused };
Block encode(DocumentReply reply);
std::optional<DocumentReply> decode_document_reply(const Block& block);

// --- The device's memory ----------------------------------------------------------

Block encode_memory_query();
// Free bytes: normal memory, fixed memory usable at once, and what a
// reorganisation of the fixed memory would add to it.
struct MemoryReport {
    std::int32_t normal = 0;
    std::int32_t fixed = 0;
    std::int32_t fixed_by_reorganising = 0;
    bool operator==(const MemoryReport&) const = default;
};
Block encode(const MemoryReport& report);
MemoryReport decode_memory_report(const Block& block);

// --- Control blocks -------------------------------------------------------------

// The ready block: the device's keep-alive and its part of the connection
// handshake; the PC's end of a key command.
struct Ready {
    bool operator==(const Ready&) const = default;
};
// The block just sent has arrived.
struct Acknowledgement {
    bool operator==(const Acknowledgement&) const = default;
};
// The device's next block may take long.
struct LongWait {
    bool operator==(const LongWait&) const = default;
};
Block encode(Ready);
Block encode(Acknowledgement);
Block encode(LongWait);

// --- Every block from the device ------------------------------------------------

// A block that says nothing to the PC, kept as it came.
struct UnknownBlock {
    Block block{};
    bool operator==(const UnknownBlock&) const = default;
};

// A block from the device, by what it says.
using Message = std::variant<UnknownBlock, Ready, Acknowledgement, LongWait, DocumentReply, KeyCommand, DocumentOpening,
                             MemoryReport>;
Message decode(const Block& block);

// --- The blocks of a document the device sends ------------------------------------

// What a block carried: the 64 payload bytes of a data block, none of a
// control block.
struct CarriedBytes {
    std::array<std::uint8_t, kPayloadSize> data{};
    std::size_t size = 0;
    Payload view() const { return {data.data(), size}; }
    bool operator==(const CarriedBytes&) const = default;
};

// After the PC's ready reply the device sends the document's information
// blocks, then its text: the first block that is no information block, and
// every block after it, whatever it is. A text block of type 3 announces
// more; any other block ends the text.
struct InformationBlock {
    CarriedBytes bytes;
    bool operator==(const InformationBlock&) const = default;
};
struct TextBlock {
    CarriedBytes bytes;
    bool more = false;
    bool operator==(const TextBlock&) const = default;
};
using DocumentBlock = std::variant<InformationBlock, TextBlock>;
DocumentBlock decode_document_block(const Block& block);
// The block as text, once the text has begun: an information block then ends
// it like any other block but type 3.
TextBlock text_of(const DocumentBlock& block);

}  // namespace kivro::link
