// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/device_to_pc.h"

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "transfer/kvi_format.h"

namespace kivro::transfer {

namespace {
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kVt = 0x0B;
}  // namespace

void DeviceToPc::feed(std::uint8_t b, std::vector<std::uint8_t>& text, std::vector<std::uint8_t>& markers) {
    if (escape_) {
        if (b == 0) return;  // the first 0 is dropped; this one opens the sequence
        escape_ = false;
        if (b == 1) {
            text.push_back(0);
            cr_run_ = false;
        } else {
            // A marker carries no text: CR, marker, CR is still two CR LF in a
            // row in the text file, which go back as one VT.
            std::uint8_t rec[kMarkerRecordSize];
            int32_to_bytes(static_cast<std::int32_t>(counter_), rec);
            rec[4] = b;
            markers.insert(markers.end(), rec, rec + kMarkerRecordSize);
        }
        counter_ += 2;
        return;
    }
    if (b == 0) {
        escape_ = true;
        return;
    }
    if (!binary_ && b == kCr) {
        text.push_back(kCr);
        text.push_back(kLf);
        // Only a CR of the text joins a run; a marker code 13 does not.
        if (cr_run_) {
            cr_run_ = false;
        } else {
            cr_run_ = true;
            ++counter_;
        }
        return;
    }
    ++counter_;
    if (!binary_ && b == kVt) {
        // Two CR LF in the text file. Going back they pair with their
        // neighbours like any others: after an unpaired CR the first half
        // closes that pair and the second half is left open, otherwise the two
        // halves pair with each other. Either way one device byte, and the run
        // stays as it was.
        const std::uint8_t two_lines[] = {kCr, kLf, kCr, kLf};
        text.insert(text.end(), two_lines, two_lines + 4);
        return;
    }
    cr_run_ = false;
    if (utf8_ && b >= 0x80) {
        const std::string utf8 = charset::cp1252_to_utf8(std::string(1, static_cast<char>(charset::device_to_ansi(b))));
        text.insert(text.end(), utf8.begin(), utf8.end());
        return;
    }
    text.push_back(ansi_ ? charset::device_to_ansi(b) : b);
}

}  // namespace kivro::transfer
