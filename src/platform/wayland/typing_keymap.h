// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyboard of our own for the virtual-keyboard protocol: the compositor and
// the target window read key codes through the keymap we hand over, so a
// keymap holding exactly the characters about to be typed makes any character
// arrive, whatever layout the user has set.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "platform/key_injector.h"

namespace kivro::platform::wayland {

// An evdev key code (the protocol's key argument) and the modifier masks the
// keymap gives Ctrl, Alt and Shift.
struct TypedKey {
    std::uint32_t code = 0;
    std::uint32_t modifiers = 0;
};

class TypingKeymap {
public:
    // The most characters one keymap holds: the key codes left over below 248
    // (X programs under Xwayland see no higher codes) after the named keys.
    static std::size_t capacity();

    // A keymap with the named keys, Ctrl, Alt and Shift and one key for each
    // of `characters`; nullopt when xkbcommon does not take it (no XKB data).
    static std::optional<TypingKeymap> make(std::span<const char32_t> characters);

    // The keymap in the text format that wl_keyboard hands on to clients.
    const std::string& text() const { return text_; }
    bool holds(char32_t c) const { return characters_.count(c) > 0; }

    // The key code and modifiers of an action; nullopt for a character this
    // keymap lacks, a C1 control, or a control character with no key.
    std::optional<TypedKey> key_for(const KeyAction& action) const;

    std::uint32_t ctrl_mask() const { return ctrl_; }
    std::uint32_t alt_mask() const { return alt_; }
    std::uint32_t shift_mask() const { return shift_; }
    static std::uint32_t ctrl_code();
    static std::uint32_t alt_code();
    static std::uint32_t shift_code();

private:
    std::string text_;
    std::map<char32_t, std::uint32_t> characters_;  // character → evdev code
    std::uint32_t ctrl_ = 0, alt_ = 0, shift_ = 0;
};


}  // namespace kivro::platform::wayland
