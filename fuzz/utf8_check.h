// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a text is well-formed UTF-8 (and holds no control character: C0,
// DEL, C1), checked on its own here rather than with the program's decoders.
#include <string_view>

namespace kivro::fuzz {

inline bool is_utf8(std::string_view s, bool controls_allowed) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (b < 0x80) {
            len = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (!controls_allowed && (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))) return false;
        i += len;
    }
    return true;
}

inline bool is_clean_utf8(std::string_view s) { return is_utf8(s, false); }

}  // namespace kivro::fuzz
