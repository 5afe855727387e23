// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1252 text helpers. The core keeps its texts as UTF-8; the device tables
// and the document files work in Windows-1252 bytes.
namespace kivro::charset {

// Every character Windows-1252 can hold becomes its byte. Characters it cannot
// hold and ill-formed UTF-8 become '?' (one '?' per maximal ill-formed part).
std::string utf8_to_cp1252(std::string_view utf8);

// The Windows-1252 bytes a character of a UTF-8 document becomes: its own code
// when the code page holds it; else a plain form of a typographic sign the code
// page lacks (a blank for a narrow space, '-' for a hyphen or the minus sign,
// "->" for an arrow, "..." for the midline ellipsis); else '?'. One to three
// bytes, never more than the character has in UTF-8.
struct Cp1252Form {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;
};
Cp1252Form cp1252_form(char32_t cp);

// Each byte becomes its character. The five codes Windows-1252 leaves unassigned
// (0x81 0x8D 0x8F 0x90 0x9D) become the C1 controls of the same value, so that
// utf8_to_cp1252 gives the bytes back unchanged.
std::string cp1252_to_utf8(std::string_view bytes);

// Lower case of a Windows-1252 letter; every other code is returned unchanged.
std::uint8_t cp1252_to_lower(std::uint8_t code);
std::string cp1252_lower(std::string_view bytes);

// True for a to z, A to Z and the letters ä Ä ö Ö ü Ü ß å Å é É ø Ø æ Æ; false for
// every other code, digits included. Decides where a spoken name splits into words.
bool is_letter(std::uint8_t code);

}  // namespace kivro::charset
