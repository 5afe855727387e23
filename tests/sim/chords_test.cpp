// SPDX-License-Identifier: GPL-3.0-or-later
// Chord names of the simulator.
#include <gtest/gtest.h>

#include <stdexcept>

#include "browser/commands.h"
#include "charset/ansi_convert.h"
#include "sim/chords.h"

namespace kivro::test {
namespace {

using sim::Chord;
using sim::parse_chord;

// Each name gives a cell code, a flags byte and an extra byte. Parts joined by "+" add up, and
// blanks around "+" or between "dots" and its digits do not matter, so "thumb+blank+dots36" gives
// cell 0x44 with flags 0x10 | 0x01 = 0x11.
TEST(Chords, NamesGiveCellFlagsAndExtra) {
    struct Case {
        const char* name;
        Chord want;
    };
    // An upper-case letter differs from its lower-case one by 128, the dot7 bit: "k" is 80 and "K"
    // is 208, "v" is 116 and "V" is 244.
    const std::vector<Case> cases{
        {"none", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"dot6", {0x04, 0, 0}},
        {"dot 3", {0x40, 0, 0}},
        {"dots 3 6", {0x44, 0, 0}},
        {"dots36", {0x44, 0, 0}},
        {"dots123456", {119, 0, 0}},
        {"dot7", {0x80, 0, 0}},
        {"dot8", {0x08, 0, 0}},
        {"thumb", {0, 0x10, 0}},
        {"blank", {0, 0x01, 0}},
        {"thumb+blank", {0, 0x11, 0}},
        {"thumb+blank+dots36", {0x44, 0x11, 0}},
        {"thumb + k", {80, 0x10, 0}},
        {"thumb+s", {97, 0x10, 0}},
        {"thumb+j", {35, 0x10, 0}},
        {"thumb+n", {83, 0x10, 0}},
        {"thumb+a", {16, 0x10, 0}},
        {"thumb+d", {19, 0x10, 0}},
        {"thumb+v", {116, 0x10, 0}},
        {"thumb+V", {244, 0x10, 0}},
        {"thumb+?", {36, 0x10, 0}},
        {"k", {80, 0, 0}},
        {"K", {208, 0, 0}},
        {"char:*", {66, 0, 0}},
        {"char:+", {98, 0, 0}},
        {"thumb+char:+", {98, 0x10, 0}},
        {"char:+ + blank", {98, 0x01, 0}},
        {"cell:68", {68, 0, 0}},
        {"cell:0x44+thumb", {68, 0x10, 0}},
        {"dot7+extra:1", {0x80, 0, 1}},
        {"dot8 + extra=255", {0x08, 0, 255}},
    };
    // The whole Chord is compared, so a wrong extra fails as surely as a wrong cell.
    for (const auto& c : cases) EXPECT_EQ(parse_chord(c.name), c.want) << c.name;
}

TEST(Chords, EveryCharacterTypesBackToItself) {
    // The list includes letters that take more than one UTF-8 byte, which "char:" must read as one
    // character.
    for (const char* ch : {"a", "z", "A", "Z", "0", "9", "*", ".", ":", "/", "?", "ä", "Ü", "ß", "é"}) {
        const auto cell = sim::cell_for_character(ch);
        const Chord c = parse_chord(std::string("char:") + ch);
        EXPECT_EQ(c.code, cell) << ch;
    }
}

TEST(Chords, UnknownNamesAreRejected) {
    // Each is rejected for its own reason: a dot beyond 8, "dots" with no digits, an unknown word,
    // cell 300, a negative extra, "char:" with nothing after it, a stray word among the dots.
    for (const char* bad : {"dot9", "dots", "thumbs", "thumb+xy", "cell:300", "extra:-1", "char:", "dots 3 x"})
        EXPECT_THROW(parse_chord(bad), std::invalid_argument) << bad;
}

// kivro-sim -h tells a person which chord does what: each named chord must be
// the one the PC decodes into that command (nothing typed, in the file list).
TEST(Chords, TheSimulatorsCommandChordsAreThePCsCommands) {
    for (const sim::CommandChord& c : sim::command_chords()) {
        // The name shown to the person is parsed here, so a mistyped name in the table fails this
        // test as well.
        const Chord chord = parse_chord(c.name);
        EXPECT_EQ(browser::decode_command({chord.code, chord.flags, chord.extra}, 0, browser::ListFocus::File), c.command)
            << c.name;
    }
}

}  // namespace
}  // namespace kivro::test
