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

namespace {

struct WideCount {
    std::size_t end;     // bytes counted: data[0, end)
    std::int64_t zeros;  // 0 bytes in them
    std::int64_t pairs;  // CR LF pairs whose CR is in them
    std::size_t vt_end;  // the byte after the last VT found, or `from`
    std::int64_t vts;
};

// Read from the plain state, a text is a row of groups: a CR LF pair (a pair
// never overlaps another), two pairs back to back that make one VT, a lone
// CR, or any other byte. Every pair saves a byte, every VT one more. Pairs are
// simply counted; a VT needs CR LF CR LF, rare enough to be looked at one by
// one where the lanes find CR LF CR: it starts with a pair that is not the
// second of the VT before it, found by `from` (no VT before) or the end of
// that VT. Reads three bytes beyond the 64-byte rounds it counts.
KIVRO_WIDE_LOOP
WideCount count_line_ends(const std::uint8_t* data, std::size_t n, std::size_t from) {
    constexpr std::size_t kRound = 2 * kWideLanes;
    WideCount c{0, 0, 0, from, 0};
    const WideLanes zero{}, cr = WideLanes{} + kCR, lf = WideLanes{} + kLF;
    WideLanes zeros{}, pairs{};
    int rounds = 0;  // lanes gain at most 2 a round
    std::size_t i = 0;
    for (; i + kRound + 3 <= n; i += kRound) {
        const std::uint8_t* p = data + i;
        WideLanes v0, v1, w0, w1, x0, x1;
        std::memcpy(&v0, p, kWideLanes);
        std::memcpy(&v1, p + kWideLanes, kWideLanes);
        std::memcpy(&w0, p + 1, kWideLanes);
        std::memcpy(&w1, p + 1 + kWideLanes, kWideLanes);
        std::memcpy(&x0, p + 2, kWideLanes);
        std::memcpy(&x1, p + 2 + kWideLanes, kWideLanes);
        zeros -= reinterpret_cast<WideLanes>(v0 == zero) + reinterpret_cast<WideLanes>(v1 == zero);
        const WideLanes pair0 = reinterpret_cast<WideLanes>(v0 == cr) & reinterpret_cast<WideLanes>(w0 == lf);
        const WideLanes pair1 = reinterpret_cast<WideLanes>(v1 == cr) & reinterpret_cast<WideLanes>(w1 == lf);
        pairs -= pair0 + pair1;
        const WideLanes probe0 = pair0 & reinterpret_cast<WideLanes>(x0 == cr);
        const WideLanes probe1 = pair1 & reinterpret_cast<WideLanes>(x1 == cr);
        if (any_top(probe0 | probe1)) {
            // Only where CR LF CR begins (a blank line in most texts).
            const std::uint64_t probes = wide_bits(probe0) | static_cast<std::uint64_t>(wide_bits(probe1)) << 32;
            for (std::uint64_t m = probes; m != 0; m &= m - 1) {
                const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(m));
                if (data[k + 3] != kLF || k < c.vt_end) continue;  // no VT, or its first pair ends the VT before
                ++c.vts;
                c.vt_end = k + 4;
            }
        }
        if (++rounds == 127) {
            c.zeros += static_cast<std::int64_t>(wide_sum(zeros));
            c.pairs += static_cast<std::int64_t>(wide_sum(pairs));
            zeros = pairs = WideLanes{};
            rounds = 0;
        }
    }
    c.zeros += static_cast<std::int64_t>(wide_sum(zeros));
    c.pairs += static_cast<std::int64_t>(wide_sum(pairs));
    c.end = i;
    return c;
}

}  // namespace

std::size_t DeviceLengthCounter::count_wide(const std::uint8_t* data, std::size_t n, std::size_t& next) {
    const WideCount c = count_line_ends(data, n, next);
    if (c.end == 0) return 0;
    std::int64_t saved = c.pairs + c.vts;
    // Pairs a group of the previous piece took.
    for (std::size_t k = 0; k < next; ++k) saved -= data[k] == kCR && data[k + 1] == kLF;
    std::size_t after = c.end;
    if (data[c.end - 1] == kCR && data[c.end] == kLF) after = c.end + 1;
    // A VT whose second pair begins past the end: that pair was not counted.
    if (c.vt_end >= c.end + 2) saved += 1;
    next = std::max(after, c.vt_end);
    zeros_ += c.zeros;
    saved_ += saved;
    return c.end;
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
    std::size_t i = count_wide(data, n, next);
    // The last bytes, sixteen at a time: zeros are counted for every byte; a
    // round holding a CR is looked at byte by byte (line-end groups never
    // contain a 0).
    const Lanes zero{}, cr = splat(kCR);
    std::size_t zeros = 0;
    auto judge_at = [&](std::size_t j) {
        if (j >= next && run_ == Run::None) next = judge_cr(data, j, n);
    };
    while (i + kLanes <= n) {
        Lanes lanes{};
        const std::size_t stop = i + std::min<std::size_t>((n - i) / kLanes, 255) * kLanes;
        for (; i < stop; i += kLanes) {
            const Lanes v = load(data + i);
            lanes -= reinterpret_cast<Lanes>(v == zero);
            for (std::uint32_t m = lane_bits(reinterpret_cast<Lanes>(v == cr)); m != 0; m &= m - 1)
                judge_at(i + static_cast<std::size_t>(std::countr_zero(m)));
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
