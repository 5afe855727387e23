// SPDX-License-Identifier: GPL-3.0-or-later
// The decoding table, row by row: the first matching row wins.
#include <gtest/gtest.h>

#include "browser/commands.h"

namespace kivro::test {
namespace {

using browser::decode_command;
using browser::KeyCommand;

// One call to decode_command and the code it must return; the number at the start of what names
// the table row the case exercises.
struct Row {
    const char* what;
    // The three bytes of KeyCommand, in the order its constructor takes them.
    std::uint8_t K, F, X;
    int n;      // typed characters
    // Cast to browser::ListFocus: 0 is the file list, 1 the folder list and 2 the drive list, as
    // the row 21 cases show.
    int focus;  // list_focus
    // 2 means the chord types a character, and 255 is what a chord matching no row (the 24 cases)
    // yields.
    std::uint8_t code;
};

TEST(Decode, EveryRowOfTheTable) {
    // T is the thumb bit and B the blank-key bit in F. Some commands accept the blank key with the
    // thumb (rows 3, 8, 9, 16), while row 14 and an extra flag bit (row 13) turn the chord into
    // 255.
    constexpr std::uint8_t T = 0x10, B = 0x01;
    const std::vector<Row> rows{
        {"1 nothing pressed", 0, 0, 0, 0, 0, 0},
        {"1 nothing pressed, typed", 0, 0, 0, 5, 1, 0},
        {"1 extra alone", 0, 0, 9, 0, 0, 0},
        {"2 dot 7 with extra", 128, 0, 1, 0, 0, 254},
        {"2 dot 8 with extra", 8, 0, 255, 3, 0, 254},
        {"2 dot 7 without extra types", 128, 0, 0, 0, 0, 2},
        {"2 dot 7 with thumb and extra", 128, T, 1, 0, 0, 255},
        {"3 dot 6", 4, 0, 0, 0, 0, 7},
        {"3 thumb + dot 6 while typed", 4, T, 0, 3, 0, 7},
        {"3 thumb + blank + dot 6", 4, T | B, 0, 3, 0, 7},
        {"3 dot 6 while typed types", 4, 0, 0, 1, 0, 2},
        {"4 dot 3", 64, 0, 0, 0, 1, 6},
        {"4 thumb + dot 3 while typed", 64, T, 0, 2, 1, 6},
        {"4 dot 3 while typed types", 64, 0, 0, 1, 1, 2},
        {"5 thumb + dots 4 5", 3, T, 0, 0, 0, 27},
        {"6 thumb + dots 1 2", 48, T, 0, 0, 0, 28},
        {"7 thumb + dots 5 6", 6, T, 0, 0, 0, 25},
        {"8 thumb + dots 2 3", 96, T | B, 0, 0, 0, 26},
        {"9 dots 3 6", 68, 0, 0, 0, 0, 5},
        {"9 dots 3 6 with thumb and blank", 68, T | B, 0, 4, 0, 5},
        {"9 dots 3 6 while typed types", 68, 0, 0, 1, 0, 2},
        {"10 a cell", 80, 0, 0, 0, 0, 2},
        {"10 the blank key", 0, B, 0, 0, 0, 2},
        {"10 the blank key while typed", 0, B, 0, 7, 2, 2},
        {"11 thumb + dots 1 7", 144, T, 0, 3, 0, 20},
        {"12 thumb alone, nothing typed", 0, T, 0, 0, 0, 4},
        {"12 thumb alone, typed", 0, T, 0, 2, 0, 3},
        {"12 thumb + blank, typed", 0, T | B, 0, 2, 0, 3},
        {"13 thumb + dots 3 6", 68, T, 0, 0, 0, 10},
        {"13 dots 3 6 with thumb and another flag", 68, T | 0x02, 0, 0, 0, 255},
        {"14 thumb + dots 1 to 6", 119, T, 0, 0, 0, 11},
        {"14 needs the thumb alone", 119, T | B, 0, 0, 0, 255},
        {"15 thumb + v", 116, T, 0, 0, 1, 8},
        {"16 thumb + k", 80, T, 0, 0, 0, 12},
        {"16 thumb + blank + k", 80, T | B, 0, 0, 0, 12},
        {"17 thumb + s", 97, T, 0, 0, 0, 13},
        {"18 thumb + j", 35, T, 0, 0, 0, 21},
        {"19 thumb + n", 83, T, 0, 0, 0, 22},
        {"20 thumb + a", 16, T, 0, 0, 0, 23},
        {"21 thumb + d in the file list", 19, T, 0, 0, 0, 15},
        {"21 thumb + d in the folder list", 19, T, 0, 0, 1, 255},
        {"21 thumb + d in the drive list", 19, T, 0, 0, 2, 255},
        {"22 thumb + dots 2 6", 36, T, 0, 0, 0, 16},
        {"23 thumb + V", 244, T, 0, 0, 0, 24},
        {"24 the blank key with a cell", 80, B, 0, 0, 0, 255},
        {"24 thumb with an unknown cell", 255, T, 0, 0, 0, 255},
        {"24 dots 3 6 with the blank key only", 68, B, 0, 0, 0, 255},
    };
    // Every row is checked even after a failure, each labelled with its what.
    for (const auto& r : rows)
        EXPECT_EQ(decode_command(KeyCommand{r.K, r.F, r.X}, r.n, static_cast<browser::ListFocus>(r.focus)), r.code) << r.what;
}

}  // namespace
}  // namespace kivro::test
