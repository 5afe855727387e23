// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/device_stream.h"

#include "transfer/kvi_format.h"

namespace kivro::transfer {

// A short read, as at the end of the info file, gives the default Marker. Otherwise the position
// comes from the first four bytes and the code from the fifth.
Marker read_marker(FileBytes& info) {
    std::uint8_t rec[kMarkerRecordSize];
    if (info.read(rec, kMarkerRecordSize) != kMarkerRecordSize) return Marker{};
    return Marker{bytes_to_int32(rec), rec[4]};
}

DeviceStream::DeviceStream(FileBytes& text, FileBytes* info, bool binary, bool ansi, bool utf8)
    : text_(text, binary, ansi, utf8), info_(info) {
    // The first marker is read up front; a negative position makes the markers unusable.
    take_marker();
    if (marker_.position < 0) markers_ok_ = false;
}

void DeviceStream::take_marker() {
    marker_ = info_ != nullptr ? read_marker(*info_) : Marker{};
    // A real marker with a code below 2 cannot be sent.
    if (marker_.position != Marker::kNone && marker_.code < 2) markers_ok_ = false;
}

// At a marker's position it emits 0 and then the code. For example, a marker at 5 with code 3
// makes bytes 5 and 6 the pair, and text resumes at 7. A two-byte text character keeps its second
// byte pending.
bool DeviceStream::next(std::uint8_t& b) {
    if (has_pending_) {
        b = pending_;
        has_pending_ = false;
    } else if (marker_.position == count_) {
        b = 0;
        pending_ = marker_.code;
        has_pending_ = true;
        take_marker();
    } else {
        std::uint8_t out[2];
        const int n = text_.next(out);
        if (n == 0) return false;
        b = out[0];
        if (n == 2) {
            pending_ = out[1];
            has_pending_ = true;
        }
    }
    // Counts every emitted byte, marker pairs included, and marker positions use this count.
    ++count_;
    // A marker whose position has passed, or falls inside the pair just
    // begun, can no longer be placed.
    if (marker_.position < count_ || (has_pending_ && marker_.position == count_)) markers_ok_ = false;
    return true;
}

}  // namespace kivro::transfer
