// SPDX-License-Identifier: GPL-3.0-or-later
// The messages in their blocks: each field at the byte the device reads it
// from, and every message back unchanged from its block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "link/messages.h"

namespace kivro::link {
namespace {

// Bytes 0 to 65 of a block: the type bytes, then the given payload bytes by
// position, 0 elsewhere.
Block expected_block(std::uint8_t b0, std::uint8_t type, std::vector<std::pair<std::size_t, std::uint8_t>> payload) {
    // Value-initialised, so every byte not set below stays 0, and the comparison covers all of
    // them.
    Block b{};
    b[0] = b0;
    b[1] = type;
    // Positions in the list count from the start of the payload, not from byte 0 of the block.
    for (const auto& [at, value] : payload) b[kPayloadFirst + at] = value;
    return b;
}

TEST(Messages, FieldsStandWhereTheDeviceReadsThem) {
    DocumentOpening opening;
    // The four length bytes land lowest first: 0x01020304 shows up as payload bytes 4, 3, 2, 1.
    opening.header.length = 0x01020304;
    opening.header.b4 = 5;
    opening.header.b5 = 6;
    opening.header.device_field = {7, 8, 9, 10};
    // In the expected block this shows up as day 31, month 12, then 2024 as the low byte 0xE8 and
    // the high byte 0x07 at payload 10 to 13.
    opening.header.date = date_code(2024, 12, 31);
    opening.header.device_flags = {32, 2, 0};
    opening.header.mode = 1;
    // The name begins at payload byte 18, so name[0] lands there and name[44] at payload 62.
    opening.name[0] = 'a';
    opening.name[44] = 'z';

    const std::uint8_t text[] = {1, 2, 3};
    // 70 bytes, more than a payload holds, so the encoder has to cut the text off.
    std::vector<std::uint8_t> long_text(70, 0x41);

    // The speech type is 6 plus the level, with 3 as the highest level: levels 0, 2 and 7 give
    // types 6, 8 and 9. A number is four bytes, lowest first, so 1234 gives D2 04 and -2 gives FE
    // FF FF FF, with its extra byte at payload 4. A memory report puts three such numbers at
    // payload 0, 4 and 8, so 0x100 sets byte 1 and 0x20000 sets byte 6.
    const struct {
        const char* what;
        Block block;
        Block expected;
    } cases[] = {
        {"key command", encode(KeyCommand{0x50, 0x10, 0x03}), expected_block(0, 11, {{0, 0x50}, {1, 0x10}, {2, 0x03}})},
        {"speech at level 0", encode(SpeechText{text, 0}), expected_block(0, 6, {{0, 1}, {1, 2}, {2, 3}})},
        {"speech at level 2", encode(SpeechText{text, 2}), expected_block(0, 8, {{0, 1}, {1, 2}, {2, 3}})},
        {"speech above level 3", encode(SpeechText{text, 7}), expected_block(0, 9, {{0, 1}, {1, 2}, {2, 3}})},
        {"speech cut at 64 bytes", encode(SpeechText{long_text, 0}),
         [] {
             // Of the 70 bytes, exactly the first kPayloadSize are kept, and no byte of the block
             // is left at 0.
             Block b = expected_block(0, 6, {});
             for (std::size_t i = 0; i < kPayloadSize; ++i) b[kPayloadFirst + i] = 0x41;
             return b;
         }()},
        {"number 1234", encode(SpokenNumber{1234, 0}), expected_block(0, 15, {{0, 0xD2}, {1, 0x04}})},
        {"negative number and its byte", encode(SpokenNumber{-2, 7}),
         expected_block(0, 15, {{0, 0xFE}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 7}})},
        {"document opening", encode(opening),
         expected_block(0, 1, {{0, 4},   {1, 3},  {2, 2},  {3, 1},   {4, 5},    {5, 6},     {6, 7},
                               {7, 8},   {8, 9},  {9, 10}, {10, 31}, {11, 12},  {12, 0xE8}, {13, 0x07},
                               {14, 32}, {15, 2}, {16, 0}, {17, 1},  {18, 'a'}, {62, 'z'}})},
        {"information block", encode_info(text), expected_block(0, 2, {{0, 1}, {1, 2}, {2, 3}})},
        {"text block", encode_text(text, false), expected_block(0, 3, {{0, 1}, {1, 2}, {2, 3}})},
        {"last text block", encode_text(text, true), expected_block(0, 4, {{0, 1}, {1, 2}, {2, 3}})},
        {"memory query", encode_memory_query(), expected_block(0, 12, {})},
        {"memory report", encode(MemoryReport{0x100, 0x20000, 3}), expected_block(0, 13, {{1, 1}, {6, 2}, {8, 3}})},
        {"ready reply", encode(DocumentReply::Ready), expected_block(242, 13, {})},
        {"refusal reply", encode(DocumentReply::Refused), expected_block(243, 12, {})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.block, c.expected) << c.what;
}

TEST(Messages, EveryMessageComesBackFromItsBlock) {
    const KeyCommand key{0xFF, 0x11, 0x80};
    EXPECT_EQ(decode_key_command(encode(key)), key);

    const SpokenNumber number{-123456789, 200};
    EXPECT_EQ(decode_spoken_number(encode(number)), number);

    // The largest int32, -1 and a value above 16 bits check that each field keeps all four bytes
    // and its sign.
    const MemoryReport report{2147483647, -1, 65536};
    EXPECT_EQ(decode_memory_report(encode(report)), report);

    // Every byte of the header and of the name survives, whatever it holds.
    DocumentOpening opening;
    std::uint8_t raw[DocumentHeader::kSize];
    // Next to each other, no two raw bytes are the same, so a field read from or written to the
    // wrong place would change the bytes that come back.
    for (std::size_t i = 0; i < DocumentHeader::kSize; ++i) raw[i] = static_cast<std::uint8_t>(0xF0 + i);
    opening.header = DocumentHeader::decode(raw);
    for (std::size_t i = 0; i < opening.name.size(); ++i) opening.name[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(decode_opening(encode(opening)), opening);
    // Encoding the decoded header must give back every raw byte, also those that belong to no
    // named field.
    std::uint8_t again[DocumentHeader::kSize];
    opening.header.encode(again);
    EXPECT_TRUE(std::equal(raw, raw + DocumentHeader::kSize, again));

    EXPECT_EQ(decode_document_reply(encode(DocumentReply::Ready)), DocumentReply::Ready);
    EXPECT_EQ(decode_document_reply(encode(DocumentReply::Refused)), DocumentReply::Refused);
    // Only the two reply blocks decode as a reply. An acknowledgement or a text block gives
    // nullopt, not a wrong answer.
    EXPECT_EQ(decode_document_reply(control_block(kAck)), std::nullopt);
    EXPECT_EQ(decode_document_reply(data_block(block_type::kText)), std::nullopt);
}

TEST(Messages, InformationSizeAsReceptionAndAnalysisCountIt) {
    // Reception stores (32 × b5 + b4) × 8 bytes; analysis and sending count
    // b4 + 256 × b5 units of 8. The two agree only while b5 is 0.
    const struct {
        std::uint8_t b4, b5;
        std::int32_t received;
        std::uint16_t value;
    } cases[] = {{10, 0, 80, 10}, {255, 0, 2040, 255}, {1, 1, 264, 257}, {0, 255, 65280, 65280}};
    // For example, b4 = 1 and b5 = 1 give (32 × 1 + 1) × 8 = 264 bytes received, but 1 + 256 × 1 =
    // 257 as the counted value.
    for (const auto& c : cases) {
        DocumentHeader h;
        h.b4 = c.b4;
        h.b5 = c.b5;
        EXPECT_EQ(h.received_info_bytes(), c.received) << int(c.b4) << " " << int(c.b5);
        EXPECT_EQ(h.info_value(), c.value) << int(c.b4) << " " << int(c.b5);
    }
}

TEST(Messages, EveryBlockFromTheDeviceDecodesToWhatItSays) {
    DocumentOpening opening;
    opening.header.length = 1234;
    opening.header.b4 = 10;
    opening.name[0] = 'x';
    const MemoryReport report{100, 200, 300};
    // This pair of bytes is not taken as any control code, so decode must hand it back unchanged
    // as an UnknownBlock.
    const Block wrong_complement = control_block({250, 6});
    Block byte0_not_0 = encode(KeyCommand{1, 2, 3});
    // Only byte 0 is changed. The key command's type stays, but decode still turns the block down.
    byte0_not_0[0] = 5;
    const std::uint8_t text[] = {'a', 'b'};

    // decode only knows what the device sends. A code the PC sends, or a text block outside a
    // document, comes back as an UnknownBlock holding the whole block.
    const struct {
        const char* what;
        Block block;
        Message message;
    } cases[] = {
        {"ready", control_block(kReady), Ready{}},
        {"ack", control_block(kAck), Acknowledgement{}},
        {"long wait", control_block(kLongWait), LongWait{}},
        {"ready reply", control_block(kReadyReply), DocumentReply::Ready},
        {"refusal reply", control_block(kRefusalReply), DocumentReply::Refused},
        {"key command", encode(KeyCommand{0x50, 0x10, 0x03}), KeyCommand{0x50, 0x10, 0x03}},
        {"document opening", encode(opening), opening},
        {"memory report", encode(report), report},
        {"a control code the PC sends", control_block(kReorganise), UnknownBlock{control_block(kReorganise)}},
        {"a wrong complement", wrong_complement, UnknownBlock{wrong_complement}},
        {"a data block whose byte 0 is not 0", byte0_not_0, UnknownBlock{byte0_not_0}},
        {"text outside a document", encode_text(text, false), UnknownBlock{encode_text(text, false)}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.block), c.message) << c.what;
    // The encode overloads for the control messages must build the same blocks as control_block,
    // or these round trips would decode to something else.
    EXPECT_EQ(decode(encode(Ready{})), Message{Ready{}});
    EXPECT_EQ(decode(encode(Acknowledgement{})), Message{Acknowledgement{}});
    EXPECT_EQ(decode(encode(LongWait{})), Message{LongWait{}});
}

// In a document the device sends, a block means what its place says: after
// the information blocks every block is text, and only type 3 announces more.
TEST(Messages, InsideADocumentEveryBlockAfterTheInformationIsText) {
    const std::uint8_t bytes[] = {'T', 'e', 'x', 't'};
    // The payload is copied as it stands, so a data block carries kPayloadSize bytes and a control
    // block carries none.
    auto carried = [](const Block& b) {
        CarriedBytes c;
        const Payload p = payload_of(b);
        std::copy(p.begin(), p.end(), c.data.begin());
        c.size = p.size();
        return c;
    };
    Block byte0_not_0 = encode_text(bytes, false);
    byte0_not_0[0] = 5;
    const Block key = encode(KeyCommand{1, 2, 3});

    const struct {
        const char* what;
        Block block;
        DocumentBlock before_text;  // among the information blocks
        TextBlock in_text;          // once the text has begun
    } cases[] = {
        {"information", encode_info(bytes), InformationBlock{carried(encode_info(bytes))},
         TextBlock{carried(encode_info(bytes)), false}},
        {"more text", encode_text(bytes, false), TextBlock{carried(encode_text(bytes, false)), true},
         TextBlock{carried(encode_text(bytes, false)), true}},
        {"the last text block", encode_text(bytes, true), TextBlock{carried(encode_text(bytes, true)), false},
         TextBlock{carried(encode_text(bytes, true)), false}},
        {"a key command ends the text with its bytes", key, TextBlock{carried(key), false},
         TextBlock{carried(key), false}},
        {"a control block ends it without any", control_block(kReady), TextBlock{CarriedBytes{}, false},
         TextBlock{CarriedBytes{}, false}},
        {"only the type counts", byte0_not_0, TextBlock{carried(byte0_not_0), true},
         TextBlock{carried(byte0_not_0), true}},
    };
    // text_of maps what decode_document_block returned onto text. An information block becomes
    // text that announces no more. Type 3 announces more, even when byte 0 is not 0. Type 4, a key
    // command and a control block each end the text.
    for (const auto& c : cases) {
        const DocumentBlock decoded = decode_document_block(c.block);
        EXPECT_EQ(decoded, c.before_text) << c.what;
        EXPECT_EQ(text_of(decoded), c.in_text) << c.what;
    }
    // The key command's block carries its whole payload, zeros included, not just the three bytes
    // it set.
    EXPECT_EQ(carried(key).view().size(), kPayloadSize);
    // The key's third byte, 3, stays at payload position 2 once it is read as text.
    EXPECT_EQ(text_of(decode_document_block(key)).bytes.data[2], 3);
}

TEST(Messages, ControlBlocksCarryNoPayload) {
    // A control block has an empty payload, while a data block's payload is always kPayloadSize
    // bytes, even when nothing was set in it.
    EXPECT_TRUE(payload_of(control_block(kReady)).empty());
    EXPECT_EQ(payload_of(data_block(block_type::kText)).size(), kPayloadSize);
}

}  // namespace
}  // namespace kivro::link
