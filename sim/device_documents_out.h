// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device sends one of its documents to the PC: the opening block with the
// 18-byte document header, then (after the PC's ready reply) the information
// blocks and the text blocks, each acknowledged by the PC. The document comes
// from a file of device bytes or from a text, in as many blocks as it needs; the
// announced length can differ from what is sent, and faults can be
// injected (a corrupted block, silence in the middle). Every text block carries
// 64 bytes of text but the last, which the device fills up with zeros.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/device.h"

namespace kivro::sim {

// A marker put into a text before its text byte number `before` (0-based,
// counted in Windows-1252 bytes of the text).
struct MarkerAt {
    std::size_t before;
    std::uint8_t code;  // 2 to 255
};

// A device byte stream, and the marker records the PC must store for it.
struct DeviceStream {
    Bytes bytes;
    std::vector<std::pair<std::int32_t, std::uint8_t>> markers;  // position of the 0 byte, code
};

// A UTF-8 text in the device code: each character through Windows-1252 and the
// device table, a 0 byte escaped as 0,1, and the markers inserted as 0,code.
// "\r" is the device's line end and "\v" its paragraph end.
DeviceStream device_stream_from_text(std::string_view utf8, const std::vector<MarkerAt>& markers = {});

// Where the device reads its byte stream from, piece by piece.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Up to n bytes; 0 at the end.
    virtual std::size_t read(std::uint8_t* out, std::size_t n) = 0;
    virtual std::int64_t size() const = 0;
};
std::shared_ptr<StreamSource> stream_from_bytes(Bytes bytes);
// Reads the file as it goes; nothing of it is held beyond the current block.
// Null when the file cannot be opened.
std::shared_ptr<StreamSource> stream_from_file(const std::string& path);

struct OutgoingDocument {
    std::shared_ptr<StreamSource> text;
    // The header as bytes 2 to 19 of the opening block. The length field is
    // filled with `announced`, b4 and b5 with the fields below.
    std::array<std::uint8_t, 18> header{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xE8, 0x07, 32, 2, 0, 0};
    std::optional<std::int32_t> announced;  // f; the stream's size when not set
    std::uint8_t b4 = 0;
    std::uint8_t b5 = 0;
    Bytes info;                    // information data, 64 bytes to an information block
    std::uint8_t last_type = 4;    // type of the last text block (any but 3); the others are 3

    // Faults.
    int corrupt_text_block = -1;        // this text block (from 0) arrives with a bad checksum
    int drop_text_block = -1;           // this text block loses one of its bytes on the way
    int silent_after_text_blocks = -1;  // the device falls silent after this many text blocks
    int silent_after_info_blocks = -1;  // ... or after this many information blocks

    // After the last block, listen this long for a refusal reply from the PC.
    int final_reply_ms = 0;
};

struct DocumentSendResult {
    bool opened = false;          // the PC acknowledged the opening block
    bool ready = false;           // the PC gave the ready reply
    bool refused = false;         // the PC gave the refusal reply (in place of ready, or at the end)
    bool refused_at_end = false;  // ... after the last text block
    int info_blocks = 0;          // information blocks the PC acknowledged
    int text_blocks = 0;          // text blocks the PC acknowledged
    std::int64_t text_bytes = 0;  // stream bytes in them
    bool complete = false;        // every block went through
};

// Runs on the device side of a connected link.
DocumentSendResult send_document(Device& d, const OutgoingDocument& doc);

}  // namespace kivro::sim
