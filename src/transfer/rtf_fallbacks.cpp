// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/rtf_fallbacks.h"

#include <cstdint>
#include <map>
#include <vector>

#include "transfer/code_pages.h"

namespace kivro::transfer {

namespace {

constexpr int kWindowsLatin = 1252;  // what pandoc reads every \'hh as

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hex_value(char c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

bool hex_escape_at(std::string_view s, std::size_t i) {
    return i + 3 < s.size() && s[i] == '\\' && s[i + 1] == '\'' && is_hex(s[i + 2]) && is_hex(s[i + 3]);
}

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

// Whether `out` ends in a control word that what follows could lengthen
// (no blank after it yet).
bool ends_in_open_control_word(std::string_view out) {
    std::size_t i = out.size();
    while (i > 0 && is_digit(out[i - 1])) --i;
    if (i > 0 && out[i - 1] == '-') --i;
    const std::size_t letters_end = i;
    while (i > 0 && is_letter(out[i - 1])) --i;
    if (i == letters_end || i == 0 || out[i - 1] != '\\') return false;
    // The backslash is no escaped one.
    std::size_t backslashes = 1;
    for (std::size_t k = i - 1; k > 0 && out[k - 1] == '\\'; --k) ++backslashes;
    return backslashes % 2 == 1;
}

void append_hex_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\'";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Where a group's text goes: the document, the font table, the style sheet.
enum class Destination : std::uint8_t { Text, Fonts, Styles };

struct Group {
    long long stand_ins = 1;  // \ucN
    long long font = -1;      // \fN; -1: the document's default font
    Destination destination = Destination::Text;
};

struct Font {
    long long charset = 0;
    long long code_page = 0;  // \cpgN, 0 when not given
};

class Mender {
public:
    explicit Mender(std::string_view s) : s_(s) { out_.reserve(s.size() + s.size() / 16); }

    std::string run() {
        while (i_ < s_.size()) step();
        return std::move(out_);
    }

private:
    void step() {
        const char c = s_[i_];
        if (c == '{') {
            groups_.push_back(groups_.back());
            copy(1);
        } else if (c == '}') {
            if (groups_.size() > 1) groups_.pop_back();
            copy(1);
        } else if (c == '\\' && i_ + 1 < s_.size() && is_letter(s_[i_ + 1])) {
            control_word();
        } else if (hex_escape_at(s_, i_)) {
            hex_escapes();
        } else if (c == '\\' && i_ + 1 < s_.size()) {
            // A control symbol (\\, \{, \~, ...), copied with its character so
            // that an escaped brace is no group. In a style name it is left
            // out; \* marks a destination there.
            if (groups_.back().destination != Destination::Styles || s_[i_ + 1] == '*') {
                copy(2);
            } else {
                i_ += 2;
                keep_apart();
            }
        } else {
            copy(1);
        }
    }

    // After something left out: a blank ends a control word before it, so
    // that what comes next does not become part of it ("\\bin" and "5").
    void keep_apart() {
        if (i_ < s_.size() && (is_letter(s_[i_]) || is_digit(s_[i_]) || s_[i_] == '-') && ends_in_open_control_word(out_))
            out_ += ' ';
    }

    void copy(std::size_t n) {
        out_.append(s_.substr(i_, n));
        i_ += n;
    }

    void control_word() {
        const ControlWord w = read_control_word(s_, i_ + 1);
        Group& group = groups_.back();
        const bool in_styles = group.destination == Destination::Styles;
        if (!(in_styles && w.name == "u")) out_.append(s_.substr(i_, w.end - i_));
        i_ = w.end;
        if (w.name == "bin" && w.has_number && w.number > 0) {
            copy(std::min<std::size_t>(static_cast<std::size_t>(w.number), s_.size() - i_));
        } else if (w.name == "uc" && w.has_number && w.number >= 0) {
            group.stand_ins = w.number;
        } else if (w.name == "u" && w.has_number) {
            stand_ins(!in_styles);
            if (in_styles) keep_apart();
        } else if (w.name == "fonttbl") {
            group.destination = Destination::Fonts;
        } else if (w.name == "stylesheet") {
            group.destination = Destination::Styles;
        } else if (w.name == "ansicpg" && w.has_number) {
            document_code_page_ = static_cast<int>(w.number);
        } else if (w.name == "deff" && w.has_number) {
            default_font_ = w.number;
        } else if (w.name == "f" && w.has_number) {
            if (group.destination == Destination::Fonts) font_entry_ = w.number;
            else if (group.destination == Destination::Text) group.font = w.number;
        } else if (w.name == "plain" && group.destination == Destination::Text) {
            group.font = -1;
        } else if (w.name == "fcharset" && w.has_number && group.destination == Destination::Fonts) {
            fonts_[font_entry_].charset = w.number;
        } else if (w.name == "cpg" && w.has_number && group.destination == Destination::Fonts) {
            fonts_[font_entry_].code_page = w.number;
        }
    }

    // The stand-ins after a \uN: a literal character becomes its escape, an
    // escape stays; anything else (a group, a control word, the end of a
    // line) ends them, and is left as it is. Left out when `keep` is false.
    void stand_ins(bool keep) {
        for (long long k = 0; k < groups_.back().stand_ins && i_ < s_.size(); ++k) {
            const char d = s_[i_];
            if (hex_escape_at(s_, i_)) {
                if (keep) out_.append(s_.substr(i_, 4));
                i_ += 4;
            } else if (d != '\\' && d != '{' && d != '}' && d != '\r' && d != '\n') {
                if (keep) append_hex_escape(out_, static_cast<unsigned char>(d));
                ++i_;
            } else {
                break;
            }
        }
    }

    int code_page() const {
        const long long font = groups_.back().font >= 0 ? groups_.back().font : default_font_;
        const auto it = fonts_.find(font);
        if (it == fonts_.end()) return document_code_page_;
        if (it->second.code_page > 0 && it->second.code_page < 100'000) return static_cast<int>(it->second.code_page);
        return code_page_of_charset(static_cast<int>(it->second.charset), document_code_page_);
    }

    // A run of \'hh: as it is in Windows-1252 and symbol fonts, else each
    // character as its \uN with the stand-ins the group asks for.
    void hex_escapes() {
        const Destination destination = groups_.back().destination;
        const std::size_t start = i_;
        std::string bytes;
        for (; hex_escape_at(s_, i_); i_ += 4)
            bytes += static_cast<char>(hex_value(s_[i_ + 2]) * 16 + hex_value(s_[i_ + 3]));
        if (destination == Destination::Styles) return;
        const int page = code_page();
        const std::u32string text =
            destination == Destination::Text && page != kWindowsLatin ? decoder_.decode(page, bytes) : std::u32string();
        if (text.empty()) {
            out_.append(s_.substr(start, i_ - start));
            return;
        }
        for (const char32_t ch : text) {
            // ASCII is the same in every code page, and a character RTF
            // cannot say in one \uN is a '?'.
            if (ch < 0x80 || ch > 0xFFFF || ch == U'\uFFFD') {
                append_hex_escape(out_, static_cast<unsigned char>(ch < 0x80 ? ch : '?'));
                continue;
            }
            // RTF's numbers are signed 16 bit.
            out_ += "\\u" + std::to_string(ch < 0x8000 ? static_cast<long>(ch) : static_cast<long>(ch) - 0x10000) + ' ';
            for (long long k = 0; k < groups_.back().stand_ins; ++k) append_hex_escape(out_, '?');
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::string out_;
    std::vector<Group> groups_{Group{}};
    std::map<long long, Font> fonts_;
    long long font_entry_ = 0;
    long long default_font_ = 0;
    int document_code_page_ = kWindowsLatin;
    CodePageDecoder decoder_;
};

}  // namespace

std::string rtf_for_pandoc(std::string_view rtf) { return Mender(rtf).run(); }

}  // namespace kivro::transfer
