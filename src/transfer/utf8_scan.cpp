// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/utf8_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "charset/cp1252.h"
#include "charset/utf8.h"
#include "transfer/byte_lanes.h"

namespace kivro::transfer {

namespace {

using charset::Utf8Char;

// Bytes p[0, 16 m) read sixteen at a time. p is at a character border and the
// three bytes before it are readable: they end a whole character, so none of
// them is a lead byte still waiting for continuation bytes.
struct Span {
    bool ill_formed;
    std::size_t taken;      // up to the last character the span holds whole
    std::size_t continued;  // continuation bytes in what was taken
    std::int64_t saved;
};

// Bytes that the plain forms of the three-byte characters led by E2 at the
// lanes in `e2` have beyond one.
std::int64_t longer_forms(const std::uint8_t* p, std::uint32_t e2) {
    std::int64_t extra = 0;
    for (; e2 != 0; e2 &= e2 - 1) {
        const std::uint8_t* c = p + std::countr_zero(e2);
        const char32_t cp = 0x2000 | static_cast<char32_t>((c[1] & 0x3F) << 6) | (c[2] & 0x3F);
        extra += charset::cp1252_form(cp).size - 1;
    }
    return extra;
}

Span scan_span(const std::uint8_t* p, std::size_t m) {
    Lanes bad{}, counts{}, v{}, continuation{};
    std::int64_t extra = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint8_t* q = p + k * kLanes;
        v = load(q);
        if (!any(v & splat(0x80))) {
            // ASCII only: well-formed unless a lead byte before asks for more.
            if (q[-1] >= 0xC0 || q[-2] >= 0xE0 || q[-3] >= 0xF0) return {true, 0, 0, 0};
            continuation = Lanes{};
            continue;
        }
        const Lanes back1 = load(q - 1), back2 = load(q - 2), back3 = load(q - 3);
        // A byte is a continuation byte exactly where a lead byte one, two or
        // three places before asks for one.
        continuation = (v & splat(0xC0)) == splat(0x80);
        const Lanes wanted = (back1 >= splat(0xC0)) | (back2 >= splat(0xE0)) | (back3 >= splat(0xF0));
        bad |= continuation != wanted;
        bad |= (v == splat(0xC0)) | (v == splat(0xC1)) | (v >= splat(0xF5));
        // Overlong forms, surrogates and code points above U+10FFFF, told by
        // the byte after a lead byte of three or four bytes (rare in most texts).
        if (any(back1 >= splat(0xE0))) {
            bad |= (back1 == splat(0xE0)) & (v < splat(0xA0));
            bad |= (back1 == splat(0xED)) & (v > splat(0x9F));
            bad |= (back1 == splat(0xF0)) & (v < splat(0x90));
            bad |= (back1 == splat(0xF4)) & (v > splat(0x8F));
        }
        counts -= continuation;
        if (k + 1 < m) extra += longer_forms(q, lane_bits(v == splat(0xE2)));
    }
    if (any(bad)) return {true, 0, 0, 0};

    // A character the last sixteen cut short is left for the next round.
    const std::uint8_t* last = p + (m - 1) * kLanes;
    std::size_t cut = kLanes;
    if (last[13] >= 0xF0) cut = 13;
    else if (last[14] >= 0xE0) cut = 14;
    else if (last[15] >= 0xC0) cut = 15;
    const std::uint32_t kept = (1u << cut) - 1;
    extra += longer_forms(last, lane_bits(v == splat(0xE2)) & kept);
    // Every character whose Windows-1252 form is one byte saves its
    // continuation bytes; only some three-byte characters led by E2 have a
    // longer form.
    const std::size_t continued =
        sum(counts) - static_cast<std::size_t>(std::popcount(lane_bits(continuation) & ~kept));
    return {false, (m - 1) * kLanes + cut, continued, static_cast<std::int64_t>(continued) - extra};
}

}  // namespace

void Utf8Scan::take(char32_t cp, int length, std::uint64_t at) {
    multibyte_ = true;
    const int kept = at == 0 && cp == charset::kByteOrderMark ? 0 : charset::cp1252_form(cp).size;
    saved_ += length - kept;
}

void Utf8Scan::feed(const std::uint8_t* data, std::size_t n) {
    const std::uint64_t start = fed_;
    fed_ += n;
    if (ill_formed_) return;
    std::size_t i = 0;
    if (carried_ > 0) {
        // The character the last piece cut short, completed from this one.
        const auto whole = static_cast<std::size_t>(charset::utf8_sequence_length(carry_[0]));
        const std::size_t more = std::min(whole - carried_, n);
        std::memcpy(carry_.data() + carried_, data, more);
        carried_ += more;
        i = more;
        const Utf8Char c = charset::read_utf8(carry_.data(), carried_);
        if (c.status == Utf8Char::Status::IllFormed) {
            ill_formed_ = true;
            return;
        }
        if (c.status == Utf8Char::Status::Incomplete) return;  // still cut short
        take(c.cp, c.length, carry_at_);
        carried_ = 0;
    }
    while (i < n) {
        if (i >= 3 && i + kLanes <= n) {
            // Each lane counts up to 255 continuation bytes.
            const Span r = scan_span(data + i, std::min<std::size_t>((n - i) / kLanes, 255));
            if (r.ill_formed) {
                ill_formed_ = true;
                return;
            }
            multibyte_ = multibyte_ || r.continued > 0;
            saved_ += r.saved;
            i += r.taken;
            continue;
        }
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Char c = charset::read_utf8(data + i, n - i);
        if (c.status == Utf8Char::Status::IllFormed) {
            ill_formed_ = true;
            return;
        }
        if (c.status == Utf8Char::Status::Incomplete) {
            carried_ = n - i;
            carry_at_ = start + i;
            std::memcpy(carry_.data(), data + i, carried_);
            return;
        }
        take(c.cp, c.length, start + i);
        i += static_cast<std::size_t>(c.length);
    }
}

}  // namespace kivro::transfer
