// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The C library's own code page tables, used as an independent reference.
namespace kivro::charset::test {

// The character of one byte in the named code page, or nothing when undefined.
std::optional<char32_t> to_unicode(const char* code_page, std::uint8_t byte);

// The single byte of a character in the named code page, or nothing when it has none.
std::optional<std::uint8_t> from_unicode(const char* code_page, char32_t cp);

// The one character a UTF-8 text holds, or nothing when it holds anything else
// (ill-formed bytes included).
std::optional<char32_t> utf8_to_unicode(const std::string& utf8);

}  // namespace kivro::charset::test
