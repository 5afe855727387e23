// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which key of a keyboard layout types a character, and with which modifiers:
// the layout's own keymap, compiled by xkbcommon from the system's XKB data.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "platform/key_injector.h"
#include "platform/uinput/keyboard_layout.h"

namespace kivro::platform::uinput {

// An evdev key code and the modifiers the layout needs for the character.
struct KeyPress {
    std::uint16_t code = 0;
    bool shift = false;
    bool altgr = false;  // the third level (AltGr on European layouts)

    bool operator==(const KeyPress&) const = default;
};

class LayoutKeys {
public:
    // nullopt when xkbcommon does not know the layout.
    static std::optional<LayoutKeys> make(const XkbLayout& layout);

    // The key for a character: the one with the fewest modifiers. nullopt
    // when the layout has no key for it (dead keys and the keypad do not
    // count: what they type depends on the next key and on Num Lock).
    std::optional<KeyPress> key_for(char32_t c) const;
    // The key for a named key, Ctrl, Alt or Shift: the same on every layout.
    static std::uint16_t code_of(NamedKey key);
    static std::uint16_t ctrl_code();
    static std::uint16_t alt_code();
    static std::uint16_t shift_code();
    // The layout's key for its third level; 0 when it has none.
    std::uint16_t altgr_code() const { return altgr_code_; }

private:
    std::unordered_map<char32_t, KeyPress> keys_;
    std::uint16_t altgr_code_ = 0;
};

}  // namespace kivro::platform::uinput
