// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The three fixed character conversions between the PC and the kivro. The device
// code is ASCII from 0 to 127 and code page 850 from 128 to 255. Each is a pure
// table lookup; whether a text is converted at all is the caller's decision.
namespace kivro::charset {

// Windows-1252 code to device code; codes below 128 pass unchanged.
std::uint8_t ansi_to_device(std::uint8_t code);

// Device code to Windows-1252; codes below 128 pass unchanged.
std::uint8_t device_to_ansi(std::uint8_t code);

// An 8-dot braille cell (bits 7..0 = dots 7 3 2 1 8 6 5 4) to a device code.
// Every device code comes from exactly one cell; some cells give control codes.
std::uint8_t braille_to_char(std::uint8_t cell);

}  // namespace kivro::charset
