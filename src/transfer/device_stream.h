// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device byte stream of a document as the PC sends it: the translated text
// with the markers of the information file put back at their positions. A
// marker goes in as the pair 0, code, always between two text characters,
// never inside the escape pair of a 0 byte of the text.
#include <cstdint>

#include "transfer/file_bytes.h"
#include "transfer/pc_to_device.h"

namespace kivro::transfer {

struct Marker {
    static constexpr std::int32_t kNone = 2147483647;
    std::int32_t position = kNone;  // device position of the pair's 0 byte
    std::uint8_t code = 0;
};

// The next 5-byte marker record of an information file positioned at one:
// position (signed 32-bit, least significant byte first) and code. Position
// kNone at the end of the file or when the record is incomplete.
Marker read_marker(FileBytes& info);

class DeviceStream {
public:
    // `info`: positioned at the first marker record, or null for a text
    // without markers. `binary`, `ansi`, `utf8`: as for PcToDevice.
    DeviceStream(FileBytes& text, FileBytes* info, bool binary, bool ansi, bool utf8 = false);

    // The next byte of the stream; false when the text has no more bytes and
    // no marker is due at this position.
    bool next(std::uint8_t& b);

    // Device bytes produced so far.
    std::int64_t count() const { return count_; }
    // The marker that is due next (position kNone when there is none).
    const Marker& next_marker() const { return marker_; }
    // False once a marker could not be put where its record says: a position
    // the stream has already passed, or a code below 2 (which is no marker).
    bool markers_ok() const { return markers_ok_; }

private:
    void take_marker();

    PcToDevice text_;
    FileBytes* info_;
    Marker marker_;
    std::int64_t count_ = 0;
    bool has_pending_ = false;
    std::uint8_t pending_ = 0;
    bool markers_ok_ = true;
};

}  // namespace kivro::transfer
