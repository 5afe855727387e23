// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the dispatcher hands every non-empty key command to in braille
// keyboard mode.
#include <cstdint>

namespace kivro::keyboard {

class BrailleKeyboard {
public:
    virtual ~BrailleKeyboard() = default;
    virtual void type_braille_key(std::uint8_t key_code, std::uint8_t key_flags) = 0;
};

}  // namespace kivro::keyboard
