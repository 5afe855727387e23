// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chords the device types in the end-to-end tests of the braille
// keyboard, with the bytes each gives in a terminal in raw mode (the
// terminal passes each key on as it sends it): letters, capitals, digits,
// umlauts, ß, punctuation (the notation's own syntax characters among them),
// the space and the no-break space, Backspace, the cursor keys with and
// without Ctrl, and Enter last.
#include <string>

namespace kivro::test {

struct BrailleChord {
    int key_code;   // the braille cell (bits 7..0 = dots 7 3 2 1 8 6 5 4)
    int key_flags;  // 0x10 the thumb key, 0x01 the blank key
    const char* bytes;
    const char* what;
};

inline constexpr BrailleChord kBrailleChords[] = {
    {16, 0, "a", "a, the very first key"},
    {114, 0, "r", "r"},
    {176, 0, "B", "B"},
    {145, 0, "C", "C"},
    {20, 0, "1", "1"},
    {55, 0, "7", "7"},
    {69, 0, "0", "0"},
    {75, 0, "\xC3\xA4", "ä"},
    {45, 0, "\xC3\xB6", "ö"},
    {62, 0, "\xC3\xBC", "ü"},
    {134, 0, "\xC3\x84", "Ä"},
    {79, 0, "\xC3\x9F", "ß"},
    {32, 0, ",", ","},
    {64, 0, ".", "."},
    {36, 0, "?", "?"},
    {2, 0, "!", "!"},
    {119, 0, "%", "% (sent as {%})"},
    {98, 0, "+", "+ (sent as {+})"},
    {118, 0, "{", "{ (sent as {{})"},
    {195, 0, "@", "@"},
    {0, 1, " ", "the blank key: a space"},
    {128, 0, "\xC2\xA0", "dot 7: the no-break space"},
    {85, 0, "x", "x"},
    {144, 16, "\x7F", "thumb + dots 1 7: Backspace"},
    {16, 16, "\x1B[D", "thumb + dot 1: cursor left"},
    {1, 16, "\x1B[C", "thumb + dot 4: cursor right"},
    {64, 16, "\x1B[A", "thumb + dot 3: cursor up"},
    {4, 16, "\x1B[B", "thumb + dot 6: cursor down"},
    {2, 16, "\x1B[1;5C", "thumb + dot 5: Ctrl + cursor right"},
    {32, 16, "\x1B[1;5D", "thumb + dot 2: Ctrl + cursor left"},
    {0, 16, "\r", "the thumb key: Enter"},
};

// What the terminal passes on for the whole table, in order.
inline std::string braille_chords_typed() {
    std::string all;
    for (const auto& c : kBrailleChords) all += c.bytes;
    return all;
}

// The device's script lines for the whole table ("key CODE FLAGS").
inline std::string braille_chord_script() {
    std::string script;
    for (const auto& c : kBrailleChords)
        script += "key " + std::to_string(c.key_code) + " " + std::to_string(c.key_flags) + "\n";
    return script;
}

}  // namespace kivro::test
