// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/utf8.h"

namespace kivro::charset {

// Returns 0 for 0xC0 and 0xC1, which could only start overlong forms, for 0xF5 and above, which
// would pass U+10FFFF, and for continuation bytes 0x80 to 0xBF.
int utf8_sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Each branch uses the fewest bytes: U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Utf8Char read_utf8(const std::uint8_t* data, std::size_t n) {
    const std::uint8_t lead = data[0];
    const int length = utf8_sequence_length(lead);
    if (length == 1) return {Utf8Char::Status::Ok, lead, 1};
    if (length == 0) return {Utf8Char::Status::IllFormed, 0, 1};
    // Bounds of the first continuation byte rule out overlong forms, surrogates
    // and code points above U+10FFFF.
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
    // The lead keeps 7 - length payload bits; for a three-byte lead that is 0x7F >> 3 = 0x0F.
    char32_t cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        // Incomplete takes the k bytes present, all valid so far.
        if (static_cast<std::size_t>(k) >= n) return {Utf8Char::Status::Incomplete, 0, k};
        const std::uint8_t next = data[k];
        // The offending byte is not part of the ill-formed sequence: it starts the next.
        if (next < lower || next > upper) return {Utf8Char::Status::IllFormed, 0, k};
        cp = (cp << 6) | (next & 0x3F);
        // Only the first continuation byte has narrowed bounds; every later one takes the full
        // range 0x80 to 0xBF.
        lower = 0x80;
        upper = 0xBF;
    }
    return {Utf8Char::Status::Ok, cp, length};
}

}  // namespace kivro::charset
