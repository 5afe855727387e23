// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/ansi_convert.h"

#include <gtest/gtest.h>

#include <map>

#include "iconv_reference.h"

namespace kivro::charset {
namespace {

using test::from_unicode;
using test::to_unicode;

// Windows-1252 codes that have no code page 850 character, and what they become.
const std::map<int, int> kAnsiApproximations = {
    {128, 207},                                    // euro -> currency sign
    {129, 32},  {141, 32},  {143, 32},  {144, 32}, {157, 32},  // unassigned
    {130, 34},  {132, 34},  {145, 34},  {146, 34}, {147, 34}, {148, 34},  // quotes
    {133, 46},                                     // ellipsis
    {134, 197}, {135, 206},                        // daggers -> box-drawing crosses
    {136, 94},                                     // modifier circumflex
    {137, 37},                                     // per mille
    {138, 83},  {142, 90},  {154, 115}, {158, 122},  // caron letters
    {139, 60},  {155, 62},                         // single angle quotes
    {140, 153}, {156, 148},                        // OE, oe
    {149, 250},                                    // bullet -> middle dot
    {150, 45},  {151, 45},                         // en/em dash
    {152, 126},                                    // small tilde
    {153, 169},                                    // trade mark -> registered
    {159, 152},                                    // Y with diaeresis -> y with diaeresis
};

// Code page 850 codes that have no Windows-1252 character, and what they become.
std::map<int, int> device_approximations() {
  const std::pair<int, int> blanked[] = {{176, 180}, {185, 188}, {191, 197}, {200, 206},
                                         {217, 220}, {223, 223}, {254, 254}};
  std::map<int, int> m;
  for (auto [first, last] : blanked) {
    for (int c = first; c <= last; ++c) m[c] = 32;  // shades, box drawing, blocks
  }
  m[213] = 105;  // dotless i
  m[242] = 95;   // double low line
  return m;
}

// Compares one conversion with the C library's tables: where both code pages hold
// the character the conversion must agree; elsewhere it must give the listed
// approximation, and only those codes may be approximated.
void check_against_reference(std::uint8_t (*convert)(std::uint8_t), const char* from,
                             const char* to, const std::map<int, int>& approximations) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto byte = static_cast<std::uint8_t>(code);
    const auto cp = to_unicode(from, byte);
    const auto expected = cp ? from_unicode(to, *cp) : std::nullopt;
    const auto approx = approximations.find(code);
    if (expected) {
      EXPECT_EQ(approx, approximations.end()) << "has a real counterpart " << int(*expected);
      EXPECT_EQ(convert(byte), *expected);
    } else {
      ASSERT_NE(approx, approximations.end()) << "no counterpart and no approximation";
      EXPECT_EQ(convert(byte), approx->second);
    }
  }
}

TEST(AnsiConvert, AnsiToDeviceAgreesWithCodePageTables) {
  check_against_reference(ansi_to_device, "CP1252", "CP850", kAnsiApproximations);
}

TEST(AnsiConvert, DeviceToAnsiAgreesWithCodePageTables) {
  check_against_reference(device_to_ansi, "CP850", "CP1252", device_approximations());
}

TEST(AnsiConvert, AsciiAndControlCodesPassUnchanged) {
  for (int code = 0; code < 128; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(ansi_to_device(byte), byte);
    EXPECT_EQ(device_to_ansi(byte), byte);
  }
}

TEST(AnsiConvert, GermanLettersBothWays) {
  const std::pair<int, int> cases[] = {
      {228, 132}, {246, 148}, {252, 129},  // ä ö ü
      {196, 142}, {214, 153}, {220, 154},  // Ä Ö Ü
      {223, 225},                          // ß
  };
  for (auto [ansi, device] : cases) {
    EXPECT_EQ(ansi_to_device(ansi), device) << ansi;
    EXPECT_EQ(device_to_ansi(device), ansi) << device;
  }
}

TEST(AnsiConvert, LatinOneAndFHookSurviveTheRoundTrip) {
  for (int code = 160; code < 256; ++code) {
    EXPECT_EQ(device_to_ansi(ansi_to_device(code)), code) << code;
  }
  EXPECT_EQ(device_to_ansi(ansi_to_device(131)), 131);
}

TEST(AnsiConvert, ApproximatedSignsDoNotComeBack) {
  EXPECT_EQ(ansi_to_device(128), 207);  // euro -> currency sign
  EXPECT_EQ(device_to_ansi(207), 164);
  EXPECT_EQ(device_to_ansi(ansi_to_device(134)), 32);  // dagger
  EXPECT_EQ(device_to_ansi(196), 32);                  // box drawing
  EXPECT_EQ(device_to_ansi(213), 105);                 // dotless i
}

}  // namespace
}  // namespace kivro::charset
