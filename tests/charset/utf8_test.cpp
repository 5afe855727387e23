// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "iconv_reference.h"

namespace kivro::charset {
namespace {

using Status = Utf8Char::Status;

// The length comes from size(), so an embedded 0 byte is read as a character and not as the end.
Utf8Char read(const std::string& s) {
  return read_utf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(Utf8, ReadsOneCharacter) {
  struct Case {
    const char* what;
    std::string in;
    Status status;
    char32_t cp;
    int length;
  };
  // Incomplete means the input ends inside a sequence; IllFormed means a byte that cannot begin or
  // continue one, with length counting the bytes refused, e.g. 2 for E2 82 before 'A'.
  const Case cases[] = {
      {"ASCII", "Ab", Status::Ok, 'A', 1},
      {"a 0 byte is a character", std::string(1, '\0'), Status::Ok, 0, 1},
      {"u with diaeresis", "\xc3\xbc!", Status::Ok, 0xFC, 2},
      {"sharp s", "\xc3\x9f", Status::Ok, 0xDF, 2},
      {"euro sign", "\xe2\x82\xac", Status::Ok, 0x20AC, 3},
      {"byte-order mark", "\xef\xbb\xbf", Status::Ok, 0xFEFF, 3},
      {"four bytes", "\xf0\x9f\x98\x80", Status::Ok, 0x1F600, 4},
      {"the last code point", "\xf4\x8f\xbf\xbf", Status::Ok, 0x10FFFF, 4},
      {"cut after the lead byte", "\xc3", Status::Incomplete, 0, 1},
      {"cut after two of three", "\xe2\x82", Status::Incomplete, 0, 2},
      {"cut after three of four", "\xf0\x9f\x98", Status::Incomplete, 0, 3},
      {"stray continuation byte", "\x80", Status::IllFormed, 0, 1},
      {"never a UTF-8 byte", "\xff", Status::IllFormed, 0, 1},
      {"lead byte before ASCII", "\xc3(", Status::IllFormed, 0, 1},
      {"a Windows-1252 umlaut before a letter", "\xe4h", Status::IllFormed, 0, 1},
      {"truncated euro before ASCII", "\xe2\x82" "A", Status::IllFormed, 0, 2},
      {"overlong two-byte form", "\xc0\xaf", Status::IllFormed, 0, 1},
      {"overlong three-byte form", "\xe0\x80\xaf", Status::IllFormed, 0, 1},
      {"surrogate", "\xed\xa0\x80", Status::IllFormed, 0, 1},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", Status::IllFormed, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Char got = read(c.in);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.length, c.length);
    // cp is compared only for Ok; for other statuses the test does not check it.
    if (c.status == Status::Ok) {
      EXPECT_EQ(got.cp, c.cp);
    }
  }
}

// Every two-byte beginning, and every lead byte with every second byte before
// a good third and fourth byte, judged against the C library's converter.
TEST(Utf8, AgreesWithTheCLibraryOnWhatIsWellFormed) {
  // Leads below 0x80 are single ASCII characters and need no pairing; every second byte 0 to 0xFF
  // is tried.
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int second = 0; second < 0x100; ++second) {
      std::string s{static_cast<char>(lead), static_cast<char>(second)};
      // Padding with 0x80 up to the length the lead announces lets only the first two bytes
      // decide: F0 90 becomes F0 90 80 80, which is U+10000.
      const int length = utf8_sequence_length(static_cast<std::uint8_t>(lead));
      while (static_cast<int>(s.size()) < length) s += '\x80';
      const Utf8Char got = read(s);
      // Well-formed only when one Ok character spans the whole padded string, matching
      // utf8_to_unicode, which rejects anything but exactly one character.
      const bool ours = got.status == Status::Ok && got.length == static_cast<int>(s.size());
      const auto reference = test::utf8_to_unicode(s);
      ASSERT_EQ(ours, reference.has_value()) << std::hex << lead << " " << second;
      if (ours) {
        ASSERT_EQ(got.cp, *reference) << std::hex << lead << " " << second;
      }
    }
  }
}

// Every character written is the one the C library reads back, in as many
// bytes as it needs.
TEST(Utf8, WritesEveryCharacterAsTheCLibraryReadsIt) {
  // Every code point of the Basic Multilingual Plane, then every 61st above it, which keeps the
  // run short while covering all four lengths.
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 61) {
    // Surrogates are not characters and have no UTF-8 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string s;
    append_utf8(s, cp);
    // The length follows the range: 0x7F takes 1 byte, 0x7FF takes 2, 0x800 takes 3 and 0x10000
    // takes 4.
    const std::size_t length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    ASSERT_EQ(s.size(), length) << std::hex << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(test::utf8_to_unicode(s), cp) << std::hex << static_cast<std::uint32_t>(cp);
  }
}

}  // namespace
}  // namespace kivro::charset
