// SPDX-License-Identifier: GPL-3.0-or-later
#include "iconv_reference.h"

#include <iconv.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kivro::charset::test {
namespace {

// Converts one buffer completely; nothing when iconv rejects any of it.
std::optional<std::string> convert(const char* to, const char* from, std::string in) {
  // A pair of encodings iconv does not know is a setup error, so it throws instead of returning
  // nothing, which callers would read as an undefined character.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  // Sixteen bytes hold one UTF-32 character or a few code page bytes; a longer result makes iconv
  // fail for lack of room, which also ends as nothing.
  std::array<char, 16> out{};
  char* in_ptr = in.data();
  std::size_t in_left = in.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  // A truncated sequence leaves in_left above zero without an error, so that is checked too; the
  // call with null input flushes any pending shift state.
  const bool ok = rc != static_cast<std::size_t>(-1) && in_left == 0 &&
                  iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return std::string(out.data(), out.size() - out_left);
}

// The one character of a text in `code_page`.
std::optional<char32_t> one_character(const char* code_page, const std::string& text) {
  const auto utf32 = convert("UTF-32LE", code_page, text);
  // Any size but four means zero or several characters.
  if (!utf32 || utf32->size() != 4) return std::nullopt;
  char32_t cp = 0;
  // UTF-32LE puts the lowest byte first, so index 3 is shifted in first: bytes AC 20 00 00 give
  // 0x20AC.
  for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<std::uint8_t>((*utf32)[i]);
  return cp;
}

}  // namespace

std::optional<char32_t> to_unicode(const char* code_page, std::uint8_t byte) {
  return one_character(code_page, std::string(1, static_cast<char>(byte)));
}

std::optional<char32_t> utf8_to_unicode(const std::string& utf8) { return one_character("UTF-8", utf8); }

std::optional<std::uint8_t> from_unicode(const char* code_page, char32_t cp) {
  std::string utf32(4, '\0');
  // Lowest byte first to match UTF-32LE: 0x20AC becomes AC 20 00 00.
  for (int i = 0; i < 4; ++i) utf32[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
  const auto bytes = convert(code_page, "UTF-32LE", utf32);
  // A character that needs two bytes in the code page counts as having no single byte.
  if (!bytes || bytes->size() != 1) return std::nullopt;
  return static_cast<std::uint8_t>((*bytes)[0]);
}

}  // namespace kivro::charset::test
