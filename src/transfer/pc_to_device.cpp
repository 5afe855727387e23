// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/pc_to_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "charset/utf8.h"
#include "transfer/byte_lanes.h"

namespace kivro::transfer {

void PcToDevice::read_utf8_character(std::uint8_t& out) {
    std::uint8_t seq[4];
    std::size_t got = 0;
    const int length = std::max(charset::utf8_sequence_length(static_cast<std::uint8_t>(in_.peek(0))), 1);
    for (int v; got < static_cast<std::size_t>(length) && (v = in_.peek(got)) >= 0; ++got)
        seq[got] = static_cast<std::uint8_t>(v);
    const charset::Utf8Char c = charset::read_utf8(seq, got);
    in_.skip(static_cast<std::size_t>(c.length));
    // A file that changed since its analysis may hold ill-formed bytes after all.
    const charset::Cp1252Form form =
        c.status == charset::Utf8Char::Status::Ok ? charset::cp1252_form(c.cp) : charset::cp1252_form(U'?');
    out = charset::ansi_to_device(form.bytes[0]);
    for (std::uint8_t k = 1; k < form.size; ++k) rest_[k - 1] = charset::ansi_to_device(form.bytes[k]);
    rest_at_ = 0;
    rest_size_ = static_cast<std::uint8_t>(form.size - 1);
}

int PcToDevice::next(std::uint8_t out[2]) {
    if (rest_at_ < rest_size_) {
        out[0] = rest_[rest_at_++];
        return 1;
    }
    if (at_start_) {
        at_start_ = false;
        if (in_.peek(0) == 0xEF && in_.peek(1) == 0xBB && in_.peek(2) == 0xBF) in_.skip(3);
    }
    const int b = in_.peek(0);
    if (b < 0) return 0;
    if (b == 0) {
        in_.skip(1);
        out[0] = 0;
        out[1] = 1;
        return 2;
    }
    if (b == kCR && !binary_) {
        // A byte beyond the end of the file counts as 0, which ends every group.
        const int b1 = in_.peek(1), b2 = in_.peek(2), b3 = in_.peek(3);
        if (b1 == kLF && b2 == kCR && b3 == kLF) {
            in_.skip(4);
            out[0] = kVT;
        } else {
            in_.skip(b1 == kLF ? 2 : 1);
            out[0] = kCR;
        }
        return 1;
    }
    if (utf8_ && b >= 0x80) {
        read_utf8_character(out[0]);
        return 1;
    }
    in_.skip(1);
    const auto c = static_cast<std::uint8_t>(b);
    out[0] = ansi_ ? charset::ansi_to_device(c) : c;
    return 1;
}

std::size_t count_zero_bytes(const std::uint8_t* data, std::size_t n) {
    std::size_t count = 0, i = 0;
    const Lanes zero{};
    while (i + kLanes <= n) {
        // Each lane counts up to 255 before it is added up.
        Lanes lanes{};
        const std::size_t stop = i + std::min<std::size_t>((n - i) / kLanes, 255) * kLanes;
        for (; i < stop; i += kLanes) lanes -= reinterpret_cast<Lanes>(load(data + i) == zero);
        count += sum(lanes);
    }
    for (; i < n; ++i) count += data[i] == 0;
    return count;
}

// One byte after a CR. True when the byte belongs to the group; false when it
// ends the group and must be looked at again from the plain state.
bool DeviceLengthCounter::step(std::uint8_t b) {
    switch (run_) {
        case Run::Cr:
            if (b == kLF) {
                run_ = Run::CrLf;
                return true;
            }
            run_ = Run::None;
            return false;
        case Run::CrLf:
            if (b == kCR) {
                run_ = Run::CrLfCr;
                return true;
            }
            saved_ += 1;  // CR LF: one device CR
            run_ = Run::None;
            return false;
        case Run::CrLfCr:
            if (b == kLF) {
                saved_ += 3;  // CR LF CR LF: one VT
                run_ = Run::None;
                return true;
            }
            saved_ += 1;      // CR LF, then the second CR starts anew
            run_ = Run::Cr;
            return step(b);
        case Run::None:
            break;
    }
    return false;
}

std::size_t DeviceLengthCounter::judge_cr(const std::uint8_t* data, std::size_t at, std::size_t n) {
    if (n - at >= 4) {
        if (data[at + 1] != kLF) return at + 1;
        if (data[at + 2] == kCR && data[at + 3] == kLF) {
            saved_ += 3;
            return at + 4;
        }
        saved_ += 1;
        return at + 2;
    }
    // Too close to the end of this piece: byte by byte, maybe into the next.
    run_ = Run::Cr;
    std::size_t k = at + 1;
    while (k < n && run_ != Run::None && step(data[k])) ++k;
    return k;
}

void DeviceLengthCounter::feed(const std::uint8_t* data, std::size_t n) {
    bytes_ += static_cast<std::int64_t>(n);
    if (binary_) {
        zeros_ += static_cast<std::int64_t>(count_zero_bytes(data, n));
        return;
    }
    // A group begun in the previous piece ends first.
    std::size_t next = 0;  // the first byte not yet judged
    while (next < n && run_ != Run::None && step(data[next])) ++next;
    if (run_ != Run::None) {
        zeros_ += static_cast<std::int64_t>(count_zero_bytes(data, n));
        return;
    }
    // Zeros are counted for every byte; a block holding a CR is looked at
    // byte by byte (line-end groups never contain a 0).
    const Lanes zero{}, cr{kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR, kCR};
    std::size_t i = 0, zeros = 0;
    auto judge_at = [&](std::size_t j) {
        if (j >= next && run_ == Run::None) next = judge_cr(data, j, n);
    };
    while (i + kLanes <= n) {
        Lanes lanes{};
        const std::size_t stop = i + std::min<std::size_t>((n - i) / kLanes, 255) * kLanes;
        for (; i < stop; i += kLanes) {
            const Lanes v = load(data + i);
            lanes -= reinterpret_cast<Lanes>(v == zero);
            const Lanes is_cr = reinterpret_cast<Lanes>(v == cr);
            if (!any(is_cr)) continue;
            if constexpr (std::endian::native == std::endian::little) {
                // Lane k is byte k of the two halves: the set bytes are the CRs.
                std::uint64_t half[2];
                std::memcpy(half, &is_cr, sizeof half);
                for (std::size_t h = 0; h < 2; ++h) {
                    for (std::uint64_t m = half[h]; m != 0;) {
                        const int bit = std::countr_zero(m);
                        judge_at(i + 8 * h + static_cast<std::size_t>(bit / 8));
                        m &= ~(std::uint64_t{0xFF} << bit);
                    }
                }
            } else {
                for (std::size_t j = i; j < i + kLanes; ++j)
                    if (data[j] == kCR) judge_at(j);
            }
        }
        zeros += sum(lanes);
    }
    for (std::size_t j = i; j < n; ++j) {
        zeros += data[j] == 0;
        if (data[j] == kCR) judge_at(j);
    }
    zeros_ += static_cast<std::int64_t>(zeros);
}

std::int64_t DeviceLengthCounter::finish() const {
    std::int64_t saved = saved_;
    if (run_ == Run::CrLf || run_ == Run::CrLfCr) saved += 1;
    return bytes_ + zeros_ - saved;
}

}  // namespace kivro::transfer
