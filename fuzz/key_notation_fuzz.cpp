// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke notation. Input: any text.
//
// Properties: whatever it parses to can be written in the notation again
// (characters of the syntax in braces, named keys by name, modifiers before
// each key) and that text parses to the same keys and writes the same again;
// every character parsed is a Unicode scalar value.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "keyboard/key_notation.h"

namespace {

using kivro::keyboard::KeyAction;
using kivro::keyboard::NamedKey;

// Encodes a code point as one to four UTF-8 bytes, chosen by its range; for example U+00E9 gives
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Gives the name written inside braces for each named key; Character has no name and yields null,
// which written treats as a broken property.
const char* name_of(NamedKey k) {
    switch (k) {
        case NamedKey::Enter: return "ENTER";
        case NamedKey::Backspace: return "BS";
        case NamedKey::Left: return "LEFT";
        case NamedKey::Right: return "RIGHT";
        case NamedKey::Up: return "UP";
        case NamedKey::Down: return "DOWN";
        case NamedKey::Tab: return "TAB";
        case NamedKey::Escape: return "ESC";
        case NamedKey::Delete: return "DEL";
        case NamedKey::Home: return "HOME";
        case NamedKey::End: return "END";
        case NamedKey::Character: break;
    }
    return nullptr;
}

// Rebuilds notation text from parsed keys: modifiers go before each key in the order ^, %, +;
// named keys go in braces; syntax characters are braced so they read back as literals; any other
// character is written as raw UTF-8. For example, ctrl with 'a' gives "^a" and a plain '+' gives
// "{+}".
std::string written(const std::vector<KeyAction>& keys) {
    std::string out;
    for (const KeyAction& a : keys) {
        if (a.ctrl) out += '^';
        if (a.alt) out += '%';
        if (a.shift) out += '+';
        if (a.key != NamedKey::Character) {
            const char* name = name_of(a.key);
            FUZZ_CHECK(name != nullptr);
            out += std::string("{") + name + "}";
        } else if (a.character < 0x80 && std::string_view("%+~^()[]{}").find(static_cast<char>(a.character)) !=
                                              std::string_view::npos) {
            out += '{';
            out += static_cast<char>(a.character);
            out += '}';
        } else {
            append_utf8(out, a.character);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto keys = kivro::keyboard::parse_keys(text);
    // Text that does not parse has no property to check.
    if (!keys) return 0;
    for (const KeyAction& a : *keys) {
        if (a.key != NamedKey::Character) continue;
        // Each parsed character must be at most U+10FFFF and outside the surrogate range, so
        // append_utf8 only ever writes well-formed UTF-8.
        FUZZ_CHECK(a.character <= 0x10FFFF && !(a.character >= 0xD800 && a.character <= 0xDFFF));
    }
    const std::string again = written(*keys);
    // The written text must parse, give keys equal to the first parse, and write back unchanged,
    // so one pass through the notation is already stable.
    const auto reparsed = kivro::keyboard::parse_keys(again);
    FUZZ_CHECK(reparsed.has_value());
    FUZZ_CHECK(*reparsed == *keys);
    FUZZ_CHECK(written(*reparsed) == again);
    return 0;
}
