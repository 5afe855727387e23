// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/cp1252.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <set>
#include <string>

#include "iconv_reference.h"

namespace kivro::charset {
namespace {

using test::from_unicode;
using test::to_unicode;

std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const int len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += len;
  }
  return out;
}

TEST(Cp1252, EveryByteSurvivesTheTripThroughUtf8) {
  const std::string bytes = all_bytes();
  EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(bytes)), bytes);
}

TEST(Cp1252, BytesBecomeTheirCharacters) {
  const std::u32string chars = decode_utf8(cp1252_to_utf8(all_bytes()));
  ASSERT_EQ(chars.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto reference = to_unicode("CP1252", static_cast<std::uint8_t>(b));
    // The C library leaves the unassigned codes undefined; they stand for themselves.
    EXPECT_EQ(chars[b], reference ? *reference : static_cast<char32_t>(b));
  }
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_FALSE(to_unicode("CP1252", b)) << b;
}

TEST(Cp1252, Utf8Conversions) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Brief 2.TXT", "Brief 2.TXT"},
      {"M\u00fcller", "M\xfcller"},
      {"\u20ac 5", "\x80 5"},                          // euro
      {"\u2026", "\x85"},                              // ellipsis
      {"\u201e\u201c", "\x84\x93"},                    // German quotes
      {"\u2030 \u0160 \u0152 \u2122 \u0178", "\x89 \x8a \x8c \x99 \x9f"},
      {"\u00a0\u00ff", "\xa0\xff"},
      {"\u0151", "?"},                                 // o with double acute: not in the code page
      {"\u0080", "?"},                                 // a C1 control whose code the euro took
      {"\u0081\u009d", "\x81\x9d"},                    // the unassigned codes map to themselves
      {"a\U0001F600b", "a?b"},                         // four-byte character
  };
  for (const auto& [utf8, expected] : cases) {
    EXPECT_EQ(utf8_to_cp1252(utf8), expected) << utf8;
  }
  EXPECT_EQ(cp1252_to_utf8("\x80\x85"), "\u20ac\u2026");
  EXPECT_EQ(cp1252_to_utf8("M\xfcller"), "M\u00fcller");
}

TEST(Cp1252, IllFormedUtf8BecomesQuestionMarks) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xff", "?"},                    // never a UTF-8 byte
      {"a\x80z", "a?z"},                // stray continuation byte
      {"\xc3", "?"},                    // truncated at the end
      {"\xc3(", "?("},                  // lead byte without its continuation
      {"\xe2\x82" "A", "?A"},           // truncated euro sign
      {"\xc0\xaf", "??"},               // overlong slash
      {"\xe0\x80\xaf", "???"},          // overlong three-byte form
      {"\xed\xa0\x80", "???"},          // surrogate
      {"\xf4\x90\x80\x80", "????"},     // beyond U+10FFFF
      {"\xc3\xbc\xc3", "\xfc?"},        // good character, then a truncated one
  };
  for (const auto& [utf8, expected] : cases) {
    EXPECT_EQ(utf8_to_cp1252(utf8), expected) << testing::PrintToString(utf8);
  }
}

std::string form_of(char32_t cp) {
  const Cp1252Form f = cp1252_form(cp);
  return std::string(f.bytes.begin(), f.bytes.begin() + f.size);
}

int utf8_length(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// A character the code page holds is its byte, as the C library's table says;
// one it lacks is a plain approximation or '?', never longer than the
// character is in UTF-8.
TEST(Cp1252, FormOfEveryCharacterUpToTheArrows) {
  for (char32_t cp = 0; cp < 0x2500; ++cp) {
    SCOPED_TRACE(static_cast<unsigned>(cp));
    const Cp1252Form f = cp1252_form(cp);
    ASSERT_GE(f.size, 1);
    ASSERT_LE(f.size, utf8_length(cp));
    const auto reference = from_unicode("CP1252", cp);
    const bool unassigned = cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D;
    if (reference || unassigned) {
      ASSERT_EQ(f.size, 1);
      ASSERT_EQ(f.bytes[0], reference ? *reference : cp);
    } else {
      for (int k = 0; k < f.size; ++k) ASSERT_LT(f.bytes[k], 0x80);  // plain ASCII
    }
  }
}

TEST(Cp1252, PlainFormsOfSignsTheCodePageLacks) {
  const std::pair<char32_t, const char*> cases[] = {
      {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},   {0x2015, "-"},  {0x2212, "-"},  // hyphens, dashes, minus
      {0x201B, "'"},   {0x201F, "\""}, {0x2032, "'"},   {0x2033, "\""},                  // quotes, primes
      {0x2024, "."},   {0x2025, ".."}, {0x22EF, "..."},                                  // leaders, midline ellipsis
      {0x2190, "<-"},  {0x2192, "->"}, {0x2194, "<->"},                                  // arrows
      {0x21D0, "<="},  {0x21D2, "=>"}, {0x21D4, "<=>"},                                  // double arrows
      {0x2009, " "},   {0x202F, " "},                                                    // thin, narrow no-break space
      {0x2191, "?"},   {0x0151, "?"},  {0x4E2D, "?"},   {0xFEFF, "?"},  {0x1F600, "?"},  // anything else
      // Signs the code page holds keep their code, whatever the device makes of it.
      {0x2026, "\x85"}, {0x2013, "\x96"}, {0x201E, "\x84"}, {0x20AC, "\x80"},
  };
  for (const auto& [cp, want] : cases) EXPECT_EQ(form_of(cp), want) << std::hex << static_cast<unsigned>(cp);
}

TEST(Cp1252, LowerCase) {
  EXPECT_EQ(cp1252_lower("M\xfcller"), "m\xfcller");
  EXPECT_EQ(cp1252_lower("M\xdcLLER"), "m\xfcller");
  EXPECT_EQ(cp1252_lower("\x8a\x8c\x8e\x9f \xc0\xde \xd7\xdf 09"), "\x9a\x9c\x9e\xff \xe0\xfe \xd7\xdf 09");
}

// Compares with the C library's Unicode case mapping: a byte changes when the lower
// case of its character is a different character that the code page also holds.
TEST(Cp1252, LowerCaseAgreesWithUnicode) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    std::uint8_t expected = byte;
    if (const auto cp = to_unicode("CP1252", byte)) {
      const auto lower = static_cast<char32_t>(std::towlower(static_cast<wint_t>(*cp)));
      if (const auto mapped = from_unicode("CP1252", lower)) expected = *mapped;
    }
    EXPECT_EQ(cp1252_to_lower(byte), expected);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp1252, LettersThatSplitSpokenNames) {
  std::set<int> letters;
  for (int c = 'a'; c <= 'z'; ++c) letters.insert(c);
  for (int c = 'A'; c <= 'Z'; ++c) letters.insert(c);
  for (char c : utf8_to_cp1252("\u00e4\u00c4\u00f6\u00d6\u00fc\u00dc\u00df\u00e5\u00c5\u00e9\u00c9"
                               "\u00f8\u00d8\u00e6\u00c6")) {
    letters.insert(static_cast<unsigned char>(c));
  }
  ASSERT_EQ(letters.size(), 52u + 15u);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(is_letter(static_cast<std::uint8_t>(b)), letters.count(b) == 1) << b;
  }
}

}  // namespace
}  // namespace kivro::charset
