// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/messages.h"

#include <algorithm>

namespace kivro::link {

namespace {

// Payload positions of the fields.
constexpr std::size_t kKeyCode = 0, kKeyFlags = 1, kKeyExtra = 2;
// The value takes payload bytes 0 to 3, least significant first, and the argument byte follows at
// 4.
constexpr std::size_t kNumberValue = 0, kNumberArg = 4;
// The name starts right after the 18 header bytes, so its 45 bytes fill payload bytes 18 to 62 and
// stay inside the 64.
constexpr std::size_t kOpeningHeader = 0, kOpeningName = DocumentHeader::kSize;
// Three 32-bit counts at payload bytes 0, 4 and 8.
constexpr std::size_t kMemoryNormal = 0, kMemoryFixed = 4, kMemoryByReorganising = 8;

// Header positions of the fields.
constexpr std::size_t kHeaderB4 = 4, kHeaderB5 = 5, kHeaderDeviceField = 6, kHeaderDate = 10, kHeaderDeviceFlags = 14,
                      kHeaderMode = 17;

std::uint8_t* payload(Block& b) { return b.data() + kPayloadFirst; }
const std::uint8_t* payload(const Block& b) { return b.data() + kPayloadFirst; }

// At most 64 bytes are copied; data_block clears the block, so a shorter input leaves the rest 0
// (10 bytes: payload bytes 10 to 63 are 0).
Block data_block_with(std::uint8_t type, Payload bytes) {
    Block b = data_block(type);
    std::copy_n(bytes.begin(), std::min(bytes.size(), kPayloadSize), payload(b));
    return b;
}

}  // namespace

Payload payload_of(const Block& block) {
    // A control block gives an empty span, so a caller sees a size of 0.
    if (is_control_block(block)) return {};
    return {payload(block), kPayloadSize};
}

Block encode(const KeyCommand& key) {
    Block b = data_block(block_type::kKeyCommand);
    payload(b)[kKeyCode] = key.code;
    payload(b)[kKeyFlags] = key.flags;
    payload(b)[kKeyExtra] = key.extra;
    return b;
}

KeyCommand decode_key_command(const Block& block) {
    return {payload(block)[kKeyCode], payload(block)[kKeyFlags], payload(block)[kKeyExtra]};
}

Block encode(const SpeechText& speech) {
    // Levels 0 to 3 map to types 6 to 9; level 2 gives 8, level 7 gives 9.
    const int type = speech.level < 4 ? block_type::kSpeech + speech.level : block_type::kSpeechLast;
    return data_block_with(static_cast<std::uint8_t>(type), speech.device_text);
}

Block encode(const SpokenNumber& number) {
    Block b = data_block(block_type::kNumber);
    // 300 is written as 44, 1, 0, 0.
    int32_to_bytes(number.value, payload(b) + kNumberValue);
    payload(b)[kNumberArg] = number.arg;
    return b;
}

SpokenNumber decode_spoken_number(const Block& block) {
    return {bytes_to_int32(payload(block) + kNumberValue), payload(block)[kNumberArg]};
}

// out must hold 18 bytes: length at 0 to 3, b4, b5, the device field at 6 to 9, the date at 10 to
// 13, the flags at 14 to 16, the mode at 17.
void DocumentHeader::encode(std::uint8_t* out) const {
    int32_to_bytes(length, out + kLengthAt);
    out[kHeaderB4] = b4;
    out[kHeaderB5] = b5;
    std::copy(device_field.begin(), device_field.end(), out + kHeaderDeviceField);
    int32_to_bytes(date, out + kHeaderDate);
    std::copy(device_flags.begin(), device_flags.end(), out + kHeaderDeviceFlags);
    out[kHeaderMode] = mode;
}

// Reads the same positions as encode, so decoding an encoded header gives back an equal one.
DocumentHeader DocumentHeader::decode(const std::uint8_t* in) {
    DocumentHeader h;
    h.length = bytes_to_int32(in + kLengthAt);
    h.b4 = in[kHeaderB4];
    h.b5 = in[kHeaderB5];
    std::copy_n(in + kHeaderDeviceField, h.device_field.size(), h.device_field.begin());
    h.date = bytes_to_int32(in + kHeaderDate);
    std::copy_n(in + kHeaderDeviceFlags, h.device_flags.size(), h.device_flags.begin());
    h.mode = in[kHeaderMode];
    return h;
}

// b4, b5, the device field and mode keep their defaults of 0: no information bytes, mode 0.
DocumentHeader DocumentHeader::for_plain_file(std::int32_t length, std::int32_t date) {
    DocumentHeader h;
    h.length = length;
    h.date = date;
    h.device_flags = {32, 2, 0};
    return h;
}

Block encode(const DocumentOpening& opening) {
    Block b = data_block(block_type::kDocumentOpening);
    opening.header.encode(payload(b) + kOpeningHeader);
    std::copy(opening.name.begin(), opening.name.end(), payload(b) + kOpeningName);
    return b;
}

DocumentOpening decode_opening(const Block& block) {
    DocumentOpening opening;
    opening.header = DocumentHeader::decode(payload(block) + kOpeningHeader);
    // All 45 name bytes are read, including the zeros after the name.
    std::copy_n(payload(block) + kOpeningName, opening.name.size(), opening.name.begin());
    return opening;
}

Block encode_info(Payload bytes) { return data_block_with(block_type::kInfo, bytes); }

Block encode_text(Payload bytes, bool last) {
    return data_block_with(last ? block_type::kLastText : block_type::kText, bytes);
}

// Both replies are control blocks; no data block carries them.
Block encode(DocumentReply reply) { return control_block(reply == DocumentReply::Ready ? kReadyReply : kRefusalReply); }

std::optional<DocumentReply> decode_document_reply(const Block& block) {
    if (is_control(block, kReadyReply)) return DocumentReply::Ready;
    if (is_control(block, kRefusalReply)) return DocumentReply::Refused;
    return std::nullopt;
}

Block encode_memory_query() { return data_block(block_type::kMemoryQuery); }

Block encode(const MemoryReport& report) {
    Block b = data_block(block_type::kMemoryReport);
    int32_to_bytes(report.normal, payload(b) + kMemoryNormal);
    int32_to_bytes(report.fixed, payload(b) + kMemoryFixed);
    int32_to_bytes(report.fixed_by_reorganising, payload(b) + kMemoryByReorganising);
    return b;
}

MemoryReport decode_memory_report(const Block& block) {
    return {bytes_to_int32(payload(block) + kMemoryNormal), bytes_to_int32(payload(block) + kMemoryFixed),
            bytes_to_int32(payload(block) + kMemoryByReorganising)};
}

Block encode(Ready) { return control_block(kReady); }
Block encode(Acknowledgement) { return control_block(kAck); }
Block encode(LongWait) { return control_block(kLongWait); }

// Control codes are matched first; an unmatched code, or any data type other than key command,
// opening or memory report, becomes an UnknownBlock holding the whole block.
Message decode(const Block& block) {
    if (is_control_block(block)) {
        if (is_control(block, kReady)) return Ready{};
        if (is_control(block, kAck)) return Acknowledgement{};
        if (is_control(block, kLongWait)) return LongWait{};
        if (const auto reply = decode_document_reply(block)) return *reply;
        return UnknownBlock{block};
    }
    if (is_data(block, block_type::kKeyCommand)) return decode_key_command(block);
    if (is_data(block, block_type::kDocumentOpening)) return decode_opening(block);
    if (is_data(block, block_type::kMemoryReport)) return decode_memory_report(block);
    return UnknownBlock{block};
}

DocumentBlock decode_document_block(const Block& block) {
    CarriedBytes carried;
    const Payload p = payload_of(block);
    // A control block copies nothing and leaves size at 0.
    std::copy(p.begin(), p.end(), carried.data.begin());
    carried.size = p.size();
    // Inside a document only the type byte counts.
    if (!is_control_block(block) && block_type_of(block) == block_type::kInfo) return InformationBlock{carried};
    // Every block that is not an information block counts as text; more is set only for a data
    // block of type 3, so a control block or type 4 ends the text.
    return TextBlock{carried, !is_control_block(block) && block_type_of(block) == block_type::kText};
}

TextBlock text_of(const DocumentBlock& block) {
    // Once the text has begun, an information block becomes a text block with more false, so it
    // ends the text.
    if (const auto* info = std::get_if<InformationBlock>(&block)) return TextBlock{info->bytes, false};
    return std::get<TextBlock>(block);
}

}  // namespace kivro::link
