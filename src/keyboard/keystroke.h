// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one key command of the device types on the PC: the keystroke string in
// the key-injection notation (see key_notation.h). Pure; no state.
#include <cstdint>
#include <string>

namespace kivro::keyboard {

// key_code: the braille cell of the chord (bits 7..0 = dots 7 3 2 1 8 6 5 4).
// key_flags: 0x10 the left thumb key, 0x01 the blank key.
// The string is UTF-8: a typed character is the Windows-1252 character the
// device code stands for, so ä (Windows-1252 228) is "\xC3\xA4" and the
// no-break space (160) is "\xC2\xA0". Empty when the chord types nothing
// (a control code, the blank key with dots, an unknown thumb chord, other flags).
std::string keystroke_for(std::uint8_t key_code, std::uint8_t key_flags);

}  // namespace kivro::keyboard
