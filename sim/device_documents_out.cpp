// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/device_documents_out.h"

#include <algorithm>
#include <fstream>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "sim/codes.h"

namespace kivro::sim {

namespace {

// How long the device waits for the first byte of the PC's answer to the opening block.
constexpr int kReplyWaitMs = 5000;

class BytesSource : public StreamSource {
public:
    explicit BytesSource(Bytes b) : bytes_(std::move(b)) {}
    // Reads are clamped to what is left, so a read at the end returns 0.
    std::size_t read(std::uint8_t* out, std::size_t n) override {
        n = std::min(n, bytes_.size() - pos_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out);
        pos_ += n;
        return n;
    }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

private:
    Bytes bytes_;
    std::size_t pos_ = 0;
};

class FileSource : public StreamSource {
public:
    // The size is measured by seeking to the end and back; if the file fails to open, the size
    // stays 0 and ok() is false.
    explicit FileSource(const std::string& path) : in_(path, std::ios::binary) {
        if (in_) {
            in_.seekg(0, std::ios::end);
            size_ = static_cast<std::int64_t>(in_.tellg());
            in_.seekg(0);
        }
    }
    bool ok() const { return static_cast<bool>(in_); }
    std::size_t read(std::uint8_t* out, std::size_t n) override {
        in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
        // gcount gives the bytes actually read, fewer than n near the end of the file.
        return static_cast<std::size_t>(in_.gcount());
    }
    std::int64_t size() const override { return size_; }

private:
    std::ifstream in_;
    std::int64_t size_ = 0;
};

// Copies n bytes, which must fit in the payload; the rest stays zero, and byte 0 stays 0 so the
// block goes out as data.
Bytes data_block(std::uint8_t type, const std::uint8_t* payload, std::size_t n) {
    Bytes b(kBlockWithoutCrc, 0);
    b[1] = type;
    std::copy_n(payload, n, b.begin() + kPayloadAt);
    return b;
}

// Waits for the PC's answer to the opening block: the ready or the refusal reply.
int await_reply(Device& d) {
    Bytes in;
    // A timeout, a bad CRC or any other block all give 0.
    if (d.recv_block(in, kReplyWaitMs) != Device::Rx::Ok) return 0;
    if (Device::is_control(in, kReadyReply)) return kReadyReply;
    if (Device::is_control(in, kRefusalReply)) return kRefusalReply;
    return 0;
}

// A refusal the PC may send after the last text block. In software handshake
// a PC that simply goes on listening sends its ready byte instead; the device
// then owes it no ready byte before its next block.
bool await_final_refusal(Device& d, int timeout_ms) {
    DeviceLink& l = d.link();
    auto confirm = [&](std::uint8_t b) {
        if (d.sw_hs)
            l.write_byte(b);
        else
            l.toggle_pc_cts();
    };
    std::uint8_t first = 0;
    if (!l.read_byte(first, timeout_ms)) return false;
    if (d.sw_hs && first == kReadyByte) {
        // The PC's ready byte has been consumed, so the device's next send must not wait for
        // another one.
        d.last_was_send = true;
        return false;
    }
    confirm(first);
    std::uint8_t second = 0;
    if (!l.read_byte(second, d.byte_timeout_ms)) return false;
    confirm(second);
    // True only for the refusal control block with its complement byte.
    return first == kRefusalReply && second == 255 - kRefusalReply;
}

}  // namespace

DeviceStream device_stream_from_text(std::string_view utf8, const std::vector<MarkerAt>& markers) {
    const std::string cp = charset::utf8_to_cp1252(utf8);
    std::vector<MarkerAt> sorted = markers;
    // A stable sort keeps markers at the same position in the order given.
    std::stable_sort(sorted.begin(), sorted.end(), [](const MarkerAt& a, const MarkerAt& b) { return a.before < b.before; });
    DeviceStream s;
    std::size_t m = 0;
    auto put_markers = [&](std::size_t at) {
        while (m < sorted.size() && sorted[m].before <= at) {
            // The recorded position is the index of the marker's 0 byte in the output, so escapes
            // and earlier markers shift it. For "AB" with a marker of code 7 before byte 1, the
            // bytes are A, 0, 7, B in device code, and the record is (1, 7).
            s.markers.emplace_back(static_cast<std::int32_t>(s.bytes.size()), sorted[m].code);
            s.bytes.push_back(0);
            s.bytes.push_back(sorted[m].code);
            ++m;
        }
    };
    for (std::size_t k = 0; k < cp.size(); ++k) {
        put_markers(k);
        const auto c = static_cast<std::uint8_t>(cp[k]);
        if (c == 0) {
            s.bytes.push_back(0);
            s.bytes.push_back(1);
        } else {
            s.bytes.push_back(charset::ansi_to_device(c));
        }
    }
    // Markers placed at or past the end of the text, up to this bound, go after the last byte.
    put_markers(cp.size() + sorted.size() + 1);
    return s;
}

std::shared_ptr<StreamSource> stream_from_bytes(Bytes bytes) { return std::make_shared<BytesSource>(std::move(bytes)); }

std::shared_ptr<StreamSource> stream_from_file(const std::string& path) {
    auto s = std::make_shared<FileSource>(path);
    if (!s->ok()) return nullptr;
    return s;
}

DocumentSendResult send_document(Device& d, const OutgoingDocument& doc) {
    DocumentSendResult res;
    StreamSource* text = doc.text.get();
    const std::int64_t size = text ? text->size() : 0;
    // announced may differ from the real size; only the real size decides which text block is the
    // last.
    const std::int32_t announced = doc.announced.value_or(static_cast<std::int32_t>(size));

    Bytes opening(kBlockWithoutCrc, 0);
    opening[1] = kOpening;
    std::copy(doc.header.begin(), doc.header.end(), opening.begin() + kHeaderAt);
    for (int k = 0; k < 4; ++k)
        opening[kLengthAt + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(announced) >> (8 * k));
    opening[kB4At] = doc.b4;
    opening[kB5At] = doc.b5;
    // Nothing is set in res until the PC has acknowledged the opening block.
    if (!d.send_block(opening) || !d.expect_ack(d.byte_timeout_ms)) return res;
    res.opened = true;

    const int reply = await_reply(d);
    if (reply == kRefusalReply) res.refused = true;
    if (reply != kReadyReply) return res;
    res.ready = true;

    // Information data goes out in kPayload-sized pieces, the last one shorter and zero-padded.
    // Reaching silent_after_info_blocks returns before the next block, so the PC hears nothing
    // more.
    for (std::size_t at = 0; at < doc.info.size(); at += kPayload) {
        if (res.info_blocks == doc.silent_after_info_blocks) return res;
        const std::size_t n = std::min(kPayload, doc.info.size() - at);
        if (!d.send_block(data_block(kInfo, doc.info.data() + at, n)) || !d.expect_ack(d.byte_timeout_ms)) return res;
        ++res.info_blocks;
    }

    // At least one text block, even for an empty text.
    std::int64_t sent = 0;
    for (std::size_t k = 0;; ++k) {
        if (res.text_blocks == doc.silent_after_text_blocks) return res;
        const std::size_t want = kPayload;
        std::uint8_t payload[kPayload] = {};
        std::size_t n = 0;
        // Repeated reads fill the payload even when the source delivers less than asked, for
        // example a file read in pieces.
        while (text && n < want) {
            const std::size_t got = text->read(payload + n, want - n);
            if (got == 0) break;
            n += got;
        }
        sent += static_cast<std::int64_t>(n);
        // An empty text gives one last block with n = 0. With a size of 130 bytes and a 64-byte
        // payload, the blocks carry 64, 64 and 2 bytes, and the third is the last.
        const bool last = sent >= size;
        // The byte faults are armed just before send_block, which consumes them for this block
        // alone; byte 40 lies inside the payload.
        if (static_cast<int>(k) == doc.corrupt_text_block) d.faults.corrupt_byte = 40;
        if (static_cast<int>(k) == doc.drop_text_block) d.faults.drop_byte = 40;
        if (!d.send_block(data_block(last ? doc.last_type : kMoreText, payload, n)) ||
            !d.expect_ack(d.byte_timeout_ms))
            return res;
        ++res.text_blocks;
        res.text_bytes += static_cast<std::int64_t>(n);
        if (last) break;
    }
    // Every block is acknowledged at this point; a refusal after the last block is heard only when
    // final_reply_ms is positive.
    res.complete = true;
    if (doc.final_reply_ms > 0 && await_final_refusal(d, doc.final_reply_ms)) {
        res.refused = true;
        res.refused_at_end = true;
    }
    return res;
}

}  // namespace kivro::sim
