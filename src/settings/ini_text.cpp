// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_text.h"

#include <cstdio>

#include "charset/utf8.h"

namespace kivro::settings {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Text a person could have written: well-formed UTF-8 without control
// characters other than the tab.
bool is_text_line(std::string_view line) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    for (std::size_t i = 0; i < line.size();) {
        const charset::Utf8Char c = charset::read_utf8(bytes + i, line.size() - i);
        if (c.status != charset::Utf8Char::Status::Ok) return false;
        if ((c.cp < 0x20 && c.cp != '\t') || c.cp == 0x7f) return false;
        i += static_cast<std::size_t>(c.length);
    }
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_hex_digit(char c) { return hex_digit(c) >= 0; }

// The code of a \x escape: up to four hex digits after raw[i], the 'x';
// i ends on the last one.
unsigned hex_escape(std::string_view raw, std::size_t& i) {
    unsigned code = 0;
    for (int digits = 0; digits < 4 && i + 1 < raw.size() && is_hex_digit(raw[i + 1]); ++digits)
        code = code * 16 + static_cast<unsigned>(hex_digit(raw[++i]));
    return code;
}

bool high_surrogate(unsigned code) { return code >= 0xd800 && code <= 0xdbff; }
bool low_surrogate(unsigned code) { return code >= 0xdc00 && code <= 0xdfff; }

// The character of a \x escape at raw[i], the 'x'. Qt wrote a character
// beyond the first 65536 as the two halves of its UTF-16 form, each its own
// escape; a half alone stands for no character and reads as U+FFFD.
unsigned escaped_character(std::string_view raw, std::size_t& i) {
    const unsigned code = hex_escape(raw, i);
    if (high_surrogate(code) && raw.substr(i + 1, 2) == "\\x") {
        std::size_t j = i + 2;
        const unsigned low = hex_escape(raw, j);
        if (low_surrogate(low)) {
            i = j;
            return 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
    }
    return high_surrogate(code) || low_surrogate(code) ? 0xfffd : code;
}

}  // namespace

std::string ini_value_from_text(std::string_view raw) {
    raw = trim(raw);
    std::string out;
    bool quoted = false;
    std::size_t kept = 0;  // what a comment after the value may not trim
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            // A comment after the value; the blanks before it belong to neither.
            while (out.size() > kept && is_blank(out.back())) out.pop_back();
            break;
        } else if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            switch (e) {
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'v': out += '\v'; break;
                case '0': out += '\0'; break;
                case 'x': charset::append_utf8(out, escaped_character(raw, i)); break;
                default: out += e; break;  // \\ \" \' \? and anything else stands for itself
            }
        } else {
            out += c;
        }
        if (quoted || c == '\\' || c == '"') kept = out.size();
    }
    if (out.rfind("@@", 0) == 0) out.erase(0, 1);
    return out;
}

std::string ini_value_to_text(std::string_view value) {
    std::string out;
    bool quote = !value.empty() && (is_blank(value.front()) || is_blank(value.back()));
    if (!value.empty() && value.front() == '@') out += '@';
    bool after_hex_escape = false;
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case ',':
            case ';':
            case '=':
                quote = true;
                out += c;
                break;
            default:
                // A hex digit right after a \x escape would read as part of
                // it: it is written as an escape of its own.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || (after_hex_escape && is_hex_digit(c))) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += hex;
                    after_hex_escape = true;
                    continue;
                }
                out += c;
        }
        after_hex_escape = false;
    }
    return quote ? "\"" + out + "\"" : out;
}

IniText parse_ini(std::string_view text) {
    IniText ini;
    if (text.rfind("\xef\xbb\xbf", 0) == 0) text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!is_text_line(line)) {
            ini.bad_line = number;
            return ini;
        }
        line = trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name = close == std::string_view::npos ? std::string_view() : trim(line.substr(1, close - 1));
            if (name.empty() || !trim(line.substr(close + 1)).empty()) {
                ini.bad_line = number;
                return ini;
            }
            ini.sections.push_back({std::string(name), {}});
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty()) {
            ini.bad_line = number;
            return ini;
        }
        if (ini.sections.empty()) ini.sections.push_back({});
        auto& entries = ini.sections.back().entries;
        std::string value = ini_value_from_text(line.substr(eq + 1));
        bool replaced = false;
        for (IniEntry& e : entries) {
            if (e.key == key) {
                e.value = std::move(value);
                replaced = true;
                break;
            }
        }
        if (!replaced) entries.push_back({std::string(key), std::move(value)});
    }
    return ini;
}

std::string format_ini(const std::vector<IniSection>& sections) {
    std::string out;
    for (const IniSection& s : sections) {
        if (!out.empty()) out += '\n';
        if (!s.name.empty()) out += "[" + s.name + "]\n";
        for (const IniEntry& e : s.entries) out += e.key + "=" + ini_value_to_text(e.value) + "\n";
    }
    return out;
}

}  // namespace kivro::settings
