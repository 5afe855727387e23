#pragma once
#include <cstdint>
#include <optional>

// The C library's own code page tables, used as an independent reference.
namespace kivro::charset::test {

// The character of one byte in the named code page, or nothing when undefined.
std::optional<char32_t> to_unicode(const char* code_page, std::uint8_t byte);

// The single byte of a character in the named code page, or nothing when it has none.
std::optional<std::uint8_t> from_unicode(const char* code_page, char32_t cp);

}  // namespace kivro::charset::test
