// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/device_documents_in.h"

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "sim/codes.h"
#include "sim/stream_back.h"

namespace kivro::sim {

namespace {
// Little-endian: the bytes 0x00, 0x00, 0x10, 0x00 give 1048576.
std::int32_t int32_at(const Bytes& b, std::size_t i) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[i]) | (static_cast<std::uint32_t>(b[i + 1]) << 8) |
                                     (static_cast<std::uint32_t>(b[i + 2]) << 16) |
                                     (static_cast<std::uint32_t>(b[i + 3]) << 24));
}
// The inverse of int32_at: the least significant byte is written first.
void put_int32(Bytes& b, std::size_t i, std::int32_t v) {
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}
bool is_data(const Bytes& b, std::uint8_t type) { return b.size() == kDataBlock && b[0] == 0 && b[1] == type; }
}  // namespace

// Read as signed, so a length field with its top bit set comes out negative.
std::int32_t ReceivedDocument::announced_length() const { return int32_at(opening, kLengthAt); }

std::uint16_t ReceivedDocument::info_value() const {
    // b4 is the low byte and b5 the high one: b4 = 3, b5 = 1 give 259.
    return static_cast<std::uint16_t>(opening[kB4At] + 256 * opening[kB5At]);
}

std::string ReceivedDocument::name() const {
    std::string cp;
    for (std::size_t i = kNameAt; i < kNameEnd && opening[i] != 0; ++i)
        cp.push_back(static_cast<char>(charset::device_to_ansi(opening[i])));
    return charset::cp1252_to_utf8(cp);
}

// A 0 byte starts a pair: 0,1 yields a literal 0, and 0 with any other code is a marker and is
// dropped. A lone 0 at the very end is dropped too. Thus {65, 0, 1, 66, 0, 7} becomes {65, 0, 66}.
Bytes ReceivedDocument::text() const {
    Bytes out;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        if (stream[i] != 0) {
            out.push_back(stream[i]);
        } else if (i + 1 < stream.size()) {
            if (stream[++i] == 1) out.push_back(0);
        }
    }
    return out;
}

std::vector<std::pair<std::int32_t, std::uint8_t>> ReceivedDocument::markers() const { return markers_in(stream); }

void DocumentsIn::install(Device& d) {
    // The lambda keeps `this`, so this object must outlive the device's use of its handlers.
    d.add_handler([this](Device& dev, const Bytes& block) { return handle(dev, block); });
}

bool DocumentsIn::handle(Device& d, const Bytes& block) {
    if (is_data(block, kMemoryQuery)) {
        ++memory_queries;
        // An ack first, then the report as a data block carrying three little-endian int32 values.
        Bytes report(kBlockWithoutCrc, 0);
        report[1] = kMemoryReport;
        put_int32(report, kFreeNormalAt, free_normal);
        put_int32(report, kFreeFixedAt, free_fixed);
        put_int32(report, kReorganiseAddsAt, reorganise_adds);
        return d.send_block(Device::control(kAck)) && d.send_block(report);
    }
    // The PC gets the ack, then after reorganise_ms the reorganise_done block; only then has
    // reorganise_adds moved into free_fixed.
    if (Device::is_control(block, kReorganise)) {
        ++reorganisations;
        if (!d.send_block(Device::control(kAck))) return false;
        d.link().sleep_ms(reorganise_ms);
        free_fixed += reorganise_adds;
        reorganise_adds = 0;
        return d.send_block(reorganise_done);
    }
    if (is_data(block, kOpening)) return take_document(d, block);
    if (is_data(block, kInfo) || is_data(block, kMoreText) || is_data(block, kLastText)) return take_block(d, block);
    // An unknown block returns false, which makes serve_until_ready end with false.
    return false;
}

bool DocumentsIn::acknowledge(Device& d, int k) {
    if (copy_fault != CopyFault::None && k == copy_fault_block) {
        const CopyFault fault = copy_fault;
        // The fault is cleared before it acts, so it strikes once even if the link then fails.
        copy_fault = CopyFault::None;
        ++copy_faults_struck;
        if (fault == CopyFault::Silent) {
            // The device's silent flag stays set until it is cleared, so every later send fails as
            // well.
            d.faults.silent = true;
            return false;
        }
        // The ack's second byte: the PC then reads something else in its place.
        (fault == CopyFault::CorruptAck ? d.faults.corrupt_byte : d.faults.drop_byte) = 1;
    }
    return d.send_block(Device::control(kAck));
}

bool DocumentsIn::take_document(Device& d, const Bytes& block) {
    // The opening is block 0, and it is acknowledged before the device decides to take or refuse
    // it.
    if (!acknowledge(d, 0)) return false;
    // A new opening abandons any unfinished document.
    if (in_document_) ++unexpected;  // the earlier document never ended
    in_document_ = false;
    ReceivedDocument doc;
    doc.opening.assign(block.begin(), block.begin() + kBlockWithoutCrc);
    const std::int64_t length = doc.announced_length();
    // Mode 1 charges free_fixed and any other mode free_normal. Taking a reference lets the
    // subtraction below reach the right counter.
    std::int32_t& memory = doc.mode() == 1 ? free_fixed : free_normal;
    // A refused document leaves memory untouched. Accepted: with free_normal 1048576 and a length
    // of 2000, 1046576 remains.
    if (refuse_all || length > memory) {
        ++refusals;
        return d.send_block(Device::control(kRefusalReply));
    }
    memory -= static_cast<std::int32_t>(length);
    // The information data is eight bytes per unit of info_value: info_value 3 means 24 bytes are
    // still to come.
    info_left_ = 8 * std::int64_t{doc.info_value()};
    doc.complete = length == 0 && info_left_ == 0;
    in_document_ = !doc.complete;
    documents.push_back(std::move(doc));
    return d.send_block(Device::control(kReadyReply));
}

bool DocumentsIn::take_block(Device& d, const Bytes& block) {
    const bool expected = in_document_ && !documents.empty();
    // Block numbers count from the opening at 0, so the first block after it is 1. A block that
    // comes outside a document gets the number -1.
    if (!acknowledge(d, expected ? static_cast<int>(documents.back().blocks.size()) + 1 : -1)) return false;
    if (!expected) {
        ++unexpected;
        // An unexpected block is still acknowledged and counted, but it is not stored, and serving
        // goes on.
        return true;
    }
    ReceivedDocument& doc = documents.back();
    doc.blocks.emplace_back(block.begin(), block.begin() + kBlockWithoutCrc);
    if (block[1] == kInfo) {
        // An information block that comes when no information is due, or after text has begun, is
        // counted as unexpected; its bytes are still taken while any are due. With 24 due, only
        // the first 24 payload bytes are used.
        if (info_left_ <= 0 || !doc.stream.empty()) ++unexpected;
        for (std::size_t i = kPayloadAt; i < kBlockWithoutCrc && info_left_ > 0; ++i, --info_left_)
            doc.info.push_back(block[i]);
        if (info_left_ == 0 && doc.announced_length() == 0) {
            doc.complete = true;
            in_document_ = false;
        }
        return true;
    }
    if (info_left_ > 0) ++unexpected;  // text before all information data
    // The stream is cut to the announced length, so the padding of the last block is dropped; a
    // negative length keeps nothing.
    const std::size_t length = static_cast<std::size_t>(std::max(0, doc.announced_length()));
    for (std::size_t i = kPayloadAt; i < kBlockWithoutCrc && doc.stream.size() < length; ++i)
        doc.stream.push_back(block[i]);
    // kLastText ends the document even when the stream is shorter than announced.
    if (block[1] == kLastText) {
        doc.complete = true;
        in_document_ = false;
    }
    return true;
}

}  // namespace kivro::sim
