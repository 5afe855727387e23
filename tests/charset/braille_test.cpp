// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "charset/ansi_convert.h"

namespace kivro::charset {
namespace {

// A cell from its dots, e.g. "1 2 7" or "1278"; bits 7..0 are dots 7 3 2 1 8 6 5 4.
std::uint8_t cell(std::string_view dots) {
  constexpr std::array<std::uint8_t, 9> bit = {0, 16, 32, 64, 1, 2, 4, 128, 8};
  std::uint8_t c = 0;
  for (char d : dots) {
    if (d >= '1' && d <= '8') c |= bit[d - '0'];
  }
  return c;
}

constexpr std::uint8_t kDot6 = 4;
constexpr std::uint8_t kDot7 = 128;
constexpr std::uint8_t kDot8 = 8;

// The standard six-dot braille letters a to z.
constexpr std::array<std::string_view, 26> kLetterDots = {
    "1",    "12",   "14",    "145",  "15",  "124",  "1245", "125",  "24",
    "245",  "13",   "123",   "134",  "1345", "135", "1234", "12345", "1235",
    "234",  "2345", "136",   "1236", "2456", "1346", "13456", "1356"};

// Which cell gives each code, and how many cells give it.
class BrailleTable : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c = 0; c < 256; ++c) {
      const auto code = braille_to_char(static_cast<std::uint8_t>(c));
      ++cells_giving[code];
      cell_of[code] = static_cast<std::uint8_t>(c);
    }
  }
  std::array<int, 256> cells_giving{};
  std::array<std::uint8_t, 256> cell_of{};
};

TEST(BrailleDots, CellLayout) {
  EXPECT_EQ(cell("1"), 16);
  EXPECT_EQ(cell("12"), 48);
  EXPECT_EQ(cell("4"), 1);
  EXPECT_EQ(cell("7"), 128);
  EXPECT_EQ(cell("12345678"), 255);
}

TEST_F(BrailleTable, EveryCodeComesFromExactlyOneCell) {
  for (int code = 0; code < 256; ++code) EXPECT_EQ(cells_giving[code], 1) << "code " << code;
}

TEST_F(BrailleTable, NamedCells) {
  const std::pair<int, int> cases[] = {
      {0, 32},     // empty cell: space
      {255, 219},  // all eight dots
      {8, 202},    // dot 8 alone
      {128, 255},  // dot 7 alone
      {152, 1},    // dots 1 7 8: control code 1
  };
  for (auto [c, code] : cases) EXPECT_EQ(braille_to_char(c), code) << "cell " << c;
}

TEST_F(BrailleTable, LettersAndCapitals) {
  for (int i = 0; i < 26; ++i) {
    const auto small = cell(kLetterDots[i]);
    EXPECT_EQ(braille_to_char(small), 'a' + i) << kLetterDots[i];
    EXPECT_EQ(braille_to_char(small | kDot7), 'A' + i) << kLetterDots[i] << " 7";
  }
}

TEST_F(BrailleTable, SignsBesideCapitalsAddDotSevenToTheirLowerNeighbour) {
  for (int code : {'@', '[', '\\', ']', '^', '_'}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(cell_of[code + 32] & kDot7, 0);
    EXPECT_EQ(cell_of[code], cell_of[code + 32] | kDot7);
  }
}

TEST_F(BrailleTable, ControlCodesAddDotEightToTheCodeSixtyFourHigher) {
  for (int code = 0; code < 32; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(cell_of[code + 64] & kDot8, 0);
    EXPECT_EQ(cell_of[code], cell_of[code + 64] | kDot8);
  }
  // Independently of the table: code 1 is A (dots 1 7) plus dot 8, code 26 is Z plus dot 8.
  EXPECT_EQ(braille_to_char(cell("178")), 1);
  EXPECT_EQ(braille_to_char(cell(kLetterDots[25]) | kDot7 | kDot8), 26);
}

TEST_F(BrailleTable, DigitsAreLettersAToIPlusDotSix) {
  for (int d = 1; d <= 9; ++d) {
    EXPECT_EQ(braille_to_char(cell(kLetterDots[d - 1]) | kDot6), '0' + d) << d;
  }
  EXPECT_EQ(braille_to_char(cell("346")), '0');
}

TEST_F(BrailleTable, GermanLetters) {
  const std::pair<std::string_view, int> cases[] = {
      {"3458", 132},   // ä
      {"2468", 148},   // ö
      {"12568", 129},  // ü
      {"34568", 225},  // ß
      {"567", 142},    // Ä
      {"358", 153},    // Ö
      {"2368", 154},   // Ü
  };
  for (auto [dots, code] : cases) EXPECT_EQ(braille_to_char(cell(dots)), code) << dots;
}

}  // namespace
}  // namespace kivro::charset
