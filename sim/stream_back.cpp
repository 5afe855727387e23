// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/stream_back.h"

#include <cstddef>

#include "charset/ansi_convert.h"

namespace kivro::sim {

namespace {
// Byte values of the two line-end codes of the device stream.
constexpr std::uint8_t kCR = 0x0D, kVT = 0x0B;
}  // namespace

std::vector<std::uint8_t> stream_back(const std::vector<std::uint8_t>& sent, bool binary, bool ansi) {
    std::vector<std::uint8_t> out;
    // Index in `out` of a CR that was written for a line end and is still waiting for a partner;
    // -1 when none is waiting.
    std::ptrdiff_t open = -1;  // the line end the next one turns into a VT
    // A waiting CR becomes a VT and nothing is added; otherwise a CR is appended and remembered.
    // Examples: CR CR gives VT, CR CR CR gives VT CR, and a lone VT (two calls) gives one VT.
    auto line_end = [&] {
        if (open >= 0) {
            out[static_cast<std::size_t>(open)] = kVT;
            open = -1;
        } else {
            open = static_cast<std::ptrdiff_t>(out.size());
            out.push_back(kCR);
        }
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::uint8_t b = sent[i];
        if (b == 0) {
            // The dropped 0 opens no pair. When another 0 follows, that 0 is looked at next as a
            // possible pair start itself.
            if (i + 1 == sent.size() || sent[i + 1] == 0) continue;
            out.push_back(0);
            out.push_back(sent[++i]);
            // A pair with code 1 parts a waiting CR from the next line end. Pairs with other codes
            // leave it waiting, so CR, marker, CR gives VT, marker.
            if (sent[i] == 1) open = -1;
        } else if (!binary && (b == kCR || b == kVT)) {
            line_end();
            if (b == kVT) line_end();
        } else {
            open = -1;
            // With the ANSI table each byte goes through device_to_ansi and back through
            // ansi_to_device.
            out.push_back(ansi ? charset::ansi_to_device(charset::device_to_ansi(b)) : b);
        }
    }
    return out;
}

std::vector<std::pair<std::int32_t, std::uint8_t>> markers_in(const std::vector<std::uint8_t>& stream) {
    std::vector<std::pair<std::int32_t, std::uint8_t>> out;
    // The `i + 1 < size` bound keeps a trailing lone 0 from being read. The `++i` skips the code
    // byte, so it is never taken as the start of a pair. Codes 0 and 1 are not listed as markers.
    for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] != 0) continue;
        if (stream[i + 1] >= 2) out.emplace_back(static_cast<std::int32_t>(i), stream[i + 1]);
        ++i;
    }
    return out;
}

}  // namespace kivro::sim
