// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/keystroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "charset/ansi_convert.h"
#include "keyboard/key_notation.h"

namespace kivro::keyboard {
namespace {

struct Case {
    int key_code;
    int key_flags;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "cell " << c.key_code << " flags " << c.key_flags; }

class KeystrokeTable : public testing::TestWithParam<Case> {};

TEST_P(KeystrokeTable, ChordGivesItsString) {
    const Case& c = GetParam();
    EXPECT_EQ(keystroke_for(static_cast<std::uint8_t>(c.key_code), static_cast<std::uint8_t>(c.key_flags)), c.expected)
        << "key_code " << c.key_code << " key_flags " << c.key_flags;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, KeystrokeTable,
    testing::Values(Case{16, 0, "a"}, Case{144, 0, "A"},
                    Case{75, 0, "\xC3\xA4"},    // ä, Windows-1252 228, carried as UTF-8
                    Case{128, 0, "\xC2\xA0"},   // dot 7 alone: the no-break space
                    Case{0x45, 0, "0"},
                    Case{119, 0, "{%}"}, Case{98, 0, "{+}"}, Case{118, 0, "{{}"}, Case{101, 0, "{~}"},
                    Case{103, 0, "{}}"}, Case{229, 0, "{^}"}, Case{100, 0, "{(}"}, Case{70, 0, "{)}"},
                    Case{246, 0, "{[}"}, Case{231, 0, "{]}"},
                    Case{152, 0, ""},           // control code 1
                    Case{203, 0, ""},           // control code 0
                    Case{7, 0, "\x7F"}));       // DEL is not below 32: it is typed

INSTANTIATE_TEST_SUITE_P(
    BlankKey, KeystrokeTable,
    testing::Values(Case{0, 1, " "}, Case{16, 1, ""}, Case{128, 1, ""}));

INSTANTIATE_TEST_SUITE_P(
    ThumbKey, KeystrokeTable,
    testing::Values(Case{0, 16, "{ENTER}"}, Case{0, 17, "{ENTER}"}, Case{1, 16, "{RIGHT}"},
                    Case{2, 16, "^{RIGHT}"}, Case{4, 16, "{DOWN}"}, Case{16, 16, "{LEFT}"},
                    Case{32, 16, "^{LEFT}"}, Case{64, 17, "{UP}"}, Case{144, 16, "{BS}"},
                    Case{144, 17, "{BS}"},
                    Case{48, 16, "%b"}, Case{176, 16, "%B"}, Case{48, 17, "%b"},
                    Case{20, 16, ""},           // the digit 1
                    Case{75, 16, ""},           // ä is no Alt letter
                    Case{119, 16, ""}));        // % is no Alt letter

INSTANTIATE_TEST_SUITE_P(
    OtherFlags, KeystrokeTable,
    testing::Values(Case{16, 2, ""}, Case{0, 2, ""}, Case{16, 0x11 | 0x20, ""}, Case{0, 0x20, ""},
                    Case{48, 0x18, ""}, Case{0, 0xFF, ""}));

// Each cell typed alone comes out of the notation as exactly the character its
// device code stands for: the braces are where the notation needs them.
TEST(Keystroke, EveryCellAloneParsesBackToItsCharacter) {
    for (int cell = 0; cell < 256; ++cell) {
        const auto code = charset::braille_to_char(static_cast<std::uint8_t>(cell));
        const std::string s = keystroke_for(static_cast<std::uint8_t>(cell), 0);
        if (code < 32) {
            EXPECT_EQ(s, "") << cell;
            continue;
        }
        const auto actions = parse_keys(s);
        ASSERT_TRUE(actions) << cell << " " << s;
        ASSERT_EQ(actions->size(), 1u) << cell << " " << s;
        // Windows-1252 is Latin-1 from 160 up; the only code below that which a
        // device code turns into is 131, the f with hook.
        const auto ansi = charset::device_to_ansi(code);
        const char32_t expected = ansi == 131 ? U'\u0192' : ansi;
        EXPECT_EQ((*actions)[0], (KeyAction{.character = expected})) << cell << " " << s;
    }
}

// With the thumb key, every chord outside the fixed rows that reads as an
// ASCII letter becomes Alt + that letter; every other chord types nothing.
TEST(Keystroke, ThumbChordsOutsideTheTableAreAltLetters) {
    const int fixed[] = {0, 1, 2, 4, 16, 32, 64, 144};
    int letters = 0;
    for (int cell = 0; cell < 256; ++cell) {
        if (std::find(std::begin(fixed), std::end(fixed), cell) != std::end(fixed)) continue;
        const char c = static_cast<char>(charset::braille_to_char(static_cast<std::uint8_t>(cell)));
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const std::string s = keystroke_for(static_cast<std::uint8_t>(cell), 16);
        EXPECT_EQ(s, letter ? std::string("%") + c : std::string()) << cell;
        letters += letter;
    }
    EXPECT_EQ(letters, 50);  // a and A are cursor left and Backspace
}

}  // namespace
}  // namespace kivro::keyboard
