// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/key_notation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace kivro::keyboard {
namespace {

// Modifiers collected from ^ % +; operator| merges those held by enclosing groups with the ones
// pending for the next key, so a group's modifiers add to, and never clear, the outer ones.
struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool any() const { return ctrl || alt || shift; }
    Modifiers operator|(const Modifiers& o) const { return {ctrl || o.ctrl, alt || o.alt, shift || o.shift}; }
};

// Looked up only after the name is uppercased, so every entry is uppercase; several spellings map
// to one key (BS, BKSP, BACKSPACE all give Backspace).
constexpr std::array<std::pair<std::string_view, NamedKey>, 15> kNames{{
    {"ENTER", NamedKey::Enter},
    {"BS", NamedKey::Backspace},
    {"BKSP", NamedKey::Backspace},
    {"BACKSPACE", NamedKey::Backspace},
    {"LEFT", NamedKey::Left},
    {"RIGHT", NamedKey::Right},
    {"UP", NamedKey::Up},
    {"DOWN", NamedKey::Down},
    {"TAB", NamedKey::Tab},
    {"ESC", NamedKey::Escape},
    {"DEL", NamedKey::Delete},
    {"DELETE", NamedKey::Delete},
    {"HOME", NamedKey::Home},
    {"END", NamedKey::End},
    {"ESCAPE", NamedKey::Escape},
}};

// Uppercases a copy and searches the table in order: "enter" and "Enter" both give Enter, and any
// name not listed gives nullopt.
std::optional<NamedKey> key_by_name(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    for (const auto& [n, key] : kNames)
        if (n == upper) return key;
    return std::nullopt;
}

// Decodes one UTF-8 character at `pos` and advances past it; nullopt when the
// bytes there are not a well-formed character.
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& pos) {
    // Precondition: pos < s.size(). Bytes 0x80..0xC1 and 0xF5..0xFF are never valid lead bytes and
    // are rejected here.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the string is ill-formed.
    if (pos + len > s.size()) return std::nullopt;
    // Each continuation byte must be 10xxxxxx and adds six bits: C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9, é.
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), code points past 0x10FFFF (F4
    // 90 80 80) and UTF-16 surrogates.
    const char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    pos += len;
    return cp;
}

// One left-to-right pass over the string; out_ collects actions in order, and groups recurse
// through sequence().
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    std::optional<std::vector<KeyAction>> run() {
        // On any error the partial out_ is dropped and the whole string yields nullopt.
        if (!sequence(Modifiers{}, false)) return std::nullopt;
        return std::move(out_);
    }

private:
    // Parses keys until the end of the string or, inside a group, its ")".
    bool sequence(Modifiers held, bool in_group) {
        // Modifiers typed at this level apply to the next key or group only and are cleared after
        // it.
        Modifiers pending;
        while (pos_ < s_.size()) {
            const char ch = s_[pos_];
            if (ch == ')') {
                // ")" outside a group, or straight after a modifier, is malformed.
                if (!in_group || pending.any()) return false;
                ++pos_;
                return true;
            }
            if (ch == '^' || ch == '%' || ch == '+') {
                (ch == '^' ? pending.ctrl : ch == '%' ? pending.alt : pending.shift) = true;
                ++pos_;
                continue;
            }
            if (ch == '(') {
                ++pos_;
                // The group inherits held plus pending: "+^(a%b)" gives Shift+Ctrl+a, then
                // Shift+Ctrl+Alt+b.
                if (!sequence(held | pending, true)) return false;
            } else if (!key(held | pending)) {
                return false;
            }
            pending = {};
        }
        // Reaching the end inside a group means an unclosed "("; a trailing modifier has no key.
        return !in_group && !pending.any();
    }

    bool key(Modifiers m) {
        KeyAction a{.ctrl = m.ctrl, .alt = m.alt, .shift = m.shift};
        const char ch = s_[pos_];
        if (ch == '~') {
            ++pos_;
            a.key = NamedKey::Enter;
        } else if (ch == '{') {
            ++pos_;
            // A "{" that ends the string is unclosed.
            if (pos_ >= s_.size()) return false;
            // "{c}" is the character c itself, braces included: "{{}" and "{}}".
            std::size_t after = pos_;
            auto c = next_utf8(s_, after);
            if (!c) return false;
            // One character then "}" is that character literally, so "{{}" is "{" and "{}}" is
            // "}"; otherwise the text up to the first "}" must be a key name, as in "{ENTER}".
            if (after < s_.size() && s_[after] == '}') {
                a.character = *c;
                pos_ = after + 1;
            } else {
                const auto close = s_.find('}', pos_);
                if (close == std::string_view::npos) return false;
                auto named = key_by_name(s_.substr(pos_, close - pos_));
                if (!named) return false;
                a.key = *named;
                pos_ = close + 1;
            }
        } else if (ch == '}') {
            // A lone "}" is malformed; "[" and "]" fall through and are typed as plain characters.
            return false;
        } else {
            auto c = next_utf8(s_, pos_);
            if (!c) return false;
            a.character = *c;
        }
        // Each action carries either a character or a named key, plus the modifiers in force.
        out_.push_back(a);
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::vector<KeyAction> out_;
};

}  // namespace

std::optional<std::vector<KeyAction>> parse_keys(std::string_view keys) { return Parser(keys).run(); }

}  // namespace kivro::keyboard
