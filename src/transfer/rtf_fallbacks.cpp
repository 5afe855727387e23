// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/rtf_fallbacks.h"

#include <cstdint>
#include <vector>

namespace kivro::transfer {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A control word at `at` (just after its backslash): its letters, its number
// and where the next token begins (a blank ending it belongs to the word).
struct ControlWord {
    std::string_view name;
    long long number = 0;
    bool has_number = false;
    std::size_t end = 0;
};

ControlWord read_control_word(std::string_view s, std::size_t at) {
    ControlWord w;
    std::size_t i = at;
    while (i < s.size() && is_letter(s[i])) ++i;
    w.name = s.substr(at, i - at);
    bool negative = false;
    if (i < s.size() && s[i] == '-' && i + 1 < s.size() && is_digit(s[i + 1])) {
        negative = true;
        ++i;
    }
    while (i < s.size() && is_digit(s[i])) {
        w.has_number = true;
        // Numbers of RTF are 16 or 32 bit; a longer run of digits stays
        // harmless instead of overflowing.
        if (w.number < 1'000'000'000'000LL) w.number = w.number * 10 + (s[i] - '0');
        ++i;
    }
    if (negative) w.number = -w.number;
    if (i < s.size() && s[i] == ' ') ++i;
    w.end = i;
    return w;
}

void append_hex_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

}  // namespace

std::string rtf_with_hex_fallbacks(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 16);
    std::vector<long long> stand_ins{1};  // \ucN of each open group
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '{') {
            stand_ins.push_back(stand_ins.back());
            out += c;
            ++i;
            continue;
        }
        if (c == '}') {
            if (stand_ins.size() > 1) stand_ins.pop_back();
            out += c;
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= s.size() || !is_letter(s[i + 1])) {
            // Text, or a control symbol (\\, \{, \', ...) that is copied with its
            // first character so that an escaped brace is no group.
            const std::size_t n = (c == '\\' && i + 1 < s.size()) ? 2 : 1;
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        const ControlWord w = read_control_word(s, i + 1);
        out.append(s.substr(i, w.end - i));
        i = w.end;
        if (w.name == "bin" && w.has_number && w.number > 0) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(w.number), s.size() - i);
            out.append(s.substr(i, n));
            i += n;
        } else if (w.name == "uc" && w.has_number && w.number >= 0) {
            stand_ins.back() = w.number;
        } else if (w.name == "u" && w.has_number) {
            // The stand-ins that follow: a literal character becomes its escape,
            // an escape stays; anything else (a group, a control word, the end
            // of a line) ends them, and is left as it is.
            for (long long k = 0; k < stand_ins.back() && i < s.size(); ++k) {
                const char d = s[i];
                if (d == '\\' && i + 3 < s.size() && s[i + 1] == '\'' && is_hex(s[i + 2]) && is_hex(s[i + 3])) {
                    out.append(s.substr(i, 4));
                    i += 4;
                } else if (d != '\\' && d != '{' && d != '}' && d != '\r' && d != '\n') {
                    append_hex_escape(out, static_cast<unsigned char>(d));
                    ++i;
                } else {
                    break;
                }
            }
        }
    }
    return out;
}

}  // namespace kivro::transfer
