// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/keystroke.h"

#include <string_view>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"

namespace kivro::keyboard {
namespace {

constexpr std::uint8_t kBlankKey = 0x01;
constexpr std::uint8_t kThumbKey = 0x10;

bool is_ascii_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The cursor keys, Enter and Backspace on the thumb key; these rows come
// before the Alt + letter rule, so thumb + a is cursor left, not Alt+a.
std::string_view thumb_key(std::uint8_t key_code) {
    switch (key_code) {
        case 0: return "{ENTER}";
        case 1: return "{RIGHT}";
        case 2: return "^{RIGHT}";
        case 4: return "{DOWN}";
        case 16: return "{LEFT}";
        case 32: return "^{LEFT}";
        case 64: return "{UP}";
        case 144: return "{BS}";
        default: return {};
    }
}

std::string one_character(std::uint8_t ansi) {
    return charset::cp1252_to_utf8(std::string_view(reinterpret_cast<const char*>(&ansi), 1));
}

// The notation's own syntax characters are typed literally inside braces.
bool needs_braces(std::uint8_t ansi) { return std::string_view("%+~^()[]{}").find(static_cast<char>(ansi)) != std::string_view::npos; }

}  // namespace

std::string keystroke_for(std::uint8_t key_code, std::uint8_t key_flags) {
    const std::uint8_t c = charset::braille_to_char(key_code);
    switch (key_flags) {
        case 0: {
            if (c < 32) return {};
            const std::uint8_t ansi = charset::device_to_ansi(c);
            if (needs_braces(ansi)) return "{" + one_character(ansi) + "}";
            return one_character(ansi);
        }
        case kBlankKey:
            return key_code == 0 ? " " : "";
        case kThumbKey:
        case kThumbKey | kBlankKey: {
            if (auto named = thumb_key(key_code); !named.empty()) return std::string(named);
            if (is_ascii_letter(c)) return "%" + one_character(charset::device_to_ansi(c));
            return {};
        }
        default:
            return {};
    }
}

}  // namespace kivro::keyboard
