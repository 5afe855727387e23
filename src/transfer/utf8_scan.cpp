// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/utf8_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "charset/cp1252.h"
#include "charset/utf8.h"
#include "transfer/byte_lanes.h"

namespace kivro::transfer {

namespace {

using charset::Utf8Char;

// Bytes p[0, 32 m) read thirty-two at a time. p is at a character border and
// the three bytes before it are readable: they end a whole character, so none
// of them is a lead byte still waiting for continuation bytes.
struct Span {
    bool ill_formed;
    std::size_t taken;      // up to the last character the span holds whole
    std::size_t continued;  // continuation bytes in what was taken
    std::int64_t saved;
};

// Bytes that the Windows-1252 forms of the characters U+2000 to U+2FFF (led
// by E2 in UTF-8: dashes, quotes, the euro sign) have beyond one, by the low
// twelve bits of the code point. Typographic texts hold them in many lines.
const std::array<std::uint8_t, 4096>& longer_by_e2_character() {
    static const std::array<std::uint8_t, 4096> table = [] {
        std::array<std::uint8_t, 4096> t{};
        for (char32_t low = 0; low < t.size(); ++low)
            t[low] = static_cast<std::uint8_t>(charset::cp1252_form(0x2000 | low).size - 1);
        return t;
    }();
    return table;
}

// Bytes that the forms of the three-byte characters led by E2 at the bytes in
// `e2` have beyond one.
std::int64_t longer_forms(const std::uint8_t* p, std::uint32_t e2) {
    if (e2 == 0) return 0;
    const std::array<std::uint8_t, 4096>& longer = longer_by_e2_character();
    std::int64_t extra = 0;
    for (; e2 != 0; e2 &= e2 - 1) {
        const std::uint8_t* c = p + std::countr_zero(e2);
        extra += longer[static_cast<std::size_t>((c[1] & 0x3F) << 6 | (c[2] & 0x3F))];
    }
    return extra;
}

KIVRO_WIDE_LOOP
Span scan_span(const std::uint8_t* p, std::size_t m) {
    using Signed = std::int8_t __attribute__((vector_size(32)));
    const WideLanes none{}, top2 = none + 0xC0, top3 = none + 0xE0, top4 = none + 0xF0, low7 = none + 0xFE;
    const Signed below_lead = Signed{} - 64;  // continuation bytes 80 to BF are -128 to -65
    WideLanes bad{}, counts{}, v{}, continuation{};
    std::int64_t extra = 0;
    std::uint32_t e2 = 0;     // of the last 32 bytes
    std::uint32_t tail3 = 0;  // lead bytes of three or four bytes among the last three before q
    for (std::size_t k = 0; k < m; ++k) {
        const std::uint8_t* q = p + k * kWideLanes;
        std::memcpy(&v, q, kWideLanes);
        WideLanes back1;
        std::memcpy(&back1, q - 1, kWideLanes);
        // A byte is a continuation byte exactly where a lead byte one, two or
        // three places before asks for one.
        continuation = reinterpret_cast<WideLanes>(reinterpret_cast<Signed>(v) < below_lead);
        const WideLanes two_or_more = reinterpret_cast<WideLanes>((back1 & top2) == top2);
        const std::uint32_t three_or_more = wide_bits(reinterpret_cast<WideLanes>((v & top3) == top3));
        if ((three_or_more | tail3) == 0) {
            // Characters of one and two bytes only (most European texts; no
            // test for plain ASCII, whose place in a line varies too much for
            // a branch to guess).
            bad |= continuation ^ two_or_more;
            bad |= reinterpret_cast<WideLanes>((v & low7) == top2);
            counts -= continuation;
            e2 = 0;
            continue;
        }
        tail3 = three_or_more >> (kWideLanes - 3);
        WideLanes back2, back3;
        std::memcpy(&back2, q - 2, kWideLanes);
        std::memcpy(&back3, q - 3, kWideLanes);
        const WideLanes wanted = two_or_more | reinterpret_cast<WideLanes>((back2 & top3) == top3) |
                                 reinterpret_cast<WideLanes>((back3 & top4) == top4);
        bad |= continuation ^ wanted;
        bad |= reinterpret_cast<WideLanes>((v & low7) == top2) | reinterpret_cast<WideLanes>(v >= 0xF5);
        // Overlong forms, surrogates and code points above U+10FFFF, told by
        // the byte after a lead byte of three or four bytes.
        bad |= reinterpret_cast<WideLanes>(back1 == 0xE0) & reinterpret_cast<WideLanes>(v < 0xA0);
        bad |= reinterpret_cast<WideLanes>(back1 == 0xED) & reinterpret_cast<WideLanes>(v > 0x9F);
        bad |= reinterpret_cast<WideLanes>(back1 == 0xF0) & reinterpret_cast<WideLanes>(v < 0x90);
        bad |= reinterpret_cast<WideLanes>(back1 == 0xF4) & reinterpret_cast<WideLanes>(v > 0x8F);
        counts -= continuation;
        e2 = wide_bits(reinterpret_cast<WideLanes>(v == 0xE2));
        if (k + 1 < m) extra += longer_forms(q, e2);
    }
    if (any_top(bad)) return {true, 0, 0, 0};

    // A character the last 32 bytes cut short is left for the next round.
    const std::uint8_t* last = p + (m - 1) * kWideLanes;
    std::size_t cut = kWideLanes;
    if (last[kWideLanes - 3] >= 0xF0) cut = kWideLanes - 3;
    else if (last[kWideLanes - 2] >= 0xE0) cut = kWideLanes - 2;
    else if (last[kWideLanes - 1] >= 0xC0) cut = kWideLanes - 1;
    const std::uint32_t kept = cut == kWideLanes ? ~0u : (1u << cut) - 1;
    extra += longer_forms(last, e2 & kept);
    // Every character whose Windows-1252 form is one byte saves its
    // continuation bytes; only some three-byte characters led by E2 have a
    // longer form.
    std::size_t continued = wide_sum(counts);
    continued -= static_cast<std::size_t>(std::popcount(wide_bits(continuation) & ~kept));
    return {false, (m - 1) * kWideLanes + cut, continued, static_cast<std::int64_t>(continued) - extra};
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
        if (i >= 3 && i + kWideLanes <= n) {
            // Each lane counts up to 255 continuation bytes.
            const Span r = scan_span(data + i, std::min<std::size_t>((n - i) / kWideLanes, 255));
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
