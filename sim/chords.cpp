// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/chords.h"

#include <array>
#include <cctype>
#include <stdexcept>
#include <string>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "sim/device.h"

namespace kivro::sim {

namespace {

// Indexed by the digit's own value, so slot 0 is never used; each dot sets one bit of the chord's
// code.
constexpr std::array<std::uint8_t, 9> kDotBits = {0, 0x10, 0x20, 0x40, 0x01, 0x02, 0x04, 0x80, 0x08};

// Only '1' to '8' are dots; any other character, '0' and '9' included, throws with the whole
// chord's name.
std::uint8_t dot_bit(char digit, std::string_view name) {
    if (digit < '1' || digit > '8') throw std::invalid_argument("no such dot in chord: " + std::string(name));
    return kDotBits[digit - '0'];
}

// Gives the length of the UTF-8 sequence its lead byte announces, 1 for ASCII and for a byte that
// leads none, cut to what the text holds: "é" gives 2, its lead byte alone gives 1. Callers pass a
// nonempty text.
std::size_t utf8_length(std::string_view s) {
    const auto b = static_cast<unsigned char>(s[0]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    return std::min(len, s.size());
}

// Base 0 lets std::stoi read "68", "0x44" and "0104" alike; trailing text, a value outside 0 to
// 255, or any failure of stoi becomes one invalid_argument naming the chord.
int number(std::string_view text, std::string_view name) {
    try {
        std::size_t used = 0;
        const int v = std::stoi(std::string(text), &used, 0);
        if (used != text.size() || v < 0 || v > 255) throw std::invalid_argument("");
        return v;
    } catch (const std::exception&) {
        throw std::invalid_argument("bad number in chord: " + std::string(name));
    }
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

void apply_part(std::string_view part, Chord& c, std::string_view name) {
    part = trim(part);
    // "none", "empty" and an empty part (as after a trailing "+") add nothing, so "none" parses to
    // the all-zero chord.
    if (part.empty() || part == "none" || part == "empty") return;
    if (part == "thumb") {
        c.flags |= 0x10;
    } else if (part == "blank" || part == "space") {
        c.flags |= 0x01;
    } else if (part.substr(0, 3) == "dot") {
        // "dots36" drops four characters and "dot6" three; spaces between digits are skipped, so
        // "dots 3 6" gives the same code as "dots36".
        part.remove_prefix(part.substr(0, 4) == "dots" ? 4 : 3);
        bool any = false;
        for (char ch : part) {
            if (ch == ' ') continue;
            c.code |= dot_bit(ch, name);
            any = true;
        }
        if (!any) throw std::invalid_argument("no dots in chord: " + std::string(name));
    } else if (part.substr(0, 5) == "cell:") {
        c.code |= static_cast<std::uint8_t>(number(part.substr(5), name));
    } else if (part.substr(0, 6) == "extra:" || part.substr(0, 6) == "extra=") {
        c.extra = static_cast<std::uint8_t>(number(part.substr(6), name));
    } else if (utf8_length(part) == part.size()) {
        c.code |= cell_for_character(part);
    } else {
        throw std::invalid_argument("unknown chord: " + std::string(name));
    }
}

}  // namespace

// The character must become exactly one CP1252 byte; its device code is then searched over all 256
// cells, and the lowest cell that shows it wins.
std::uint8_t cell_for_character(std::string_view ch) {
    const std::string cp = charset::utf8_to_cp1252(ch);
    if (cp.size() != 1) throw std::invalid_argument("not one character: " + std::string(ch));
    const std::uint8_t device = charset::ansi_to_device(static_cast<std::uint8_t>(cp[0]));
    for (int cell = 0; cell < 256; ++cell)
        if (charset::braille_to_char(static_cast<std::uint8_t>(cell)) == device) return static_cast<std::uint8_t>(cell);
    throw std::invalid_argument("no cell types: " + std::string(ch));
}

Chord parse_chord(std::string_view name) {
    Chord c;
    std::string_view rest = name;
    // Parts are ORed together in the order met, so "thumb+k" and "k+thumb" give the same chord.
    while (!rest.empty()) {
        rest = trim(rest);
        // "char:" takes the next character as it is, "+" included.
        if (rest.substr(0, 5) == "char:") {
            rest.remove_prefix(5);
            if (rest.empty()) throw std::invalid_argument("no character in chord: " + std::string(name));
            // The character right after "char:" is taken untrimmed, which is how "char:+" reaches
            // the cell for '+'.
            const std::size_t len = utf8_length(rest);
            c.code |= cell_for_character(rest.substr(0, len));
            rest.remove_prefix(len);
            rest = trim(rest);
            if (!rest.empty()) {
                // After the character, only the end or another '+' may follow; anything else
                // throws.
                if (rest.front() != '+') throw std::invalid_argument("bad chord: " + std::string(name));
                rest.remove_prefix(1);
            }
            continue;
        }
        const auto plus = rest.find('+');
        apply_part(rest.substr(0, plus), c, name);
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    return c;
}

const std::vector<CommandChord>& command_chords() {
    // Built once on the first call and kept for the rest of the program.
    static const std::vector<CommandChord> chords{
        {"none", 0, "greets (\"Bitte P C -Datei auswählen\") and says the current entry"},
        {"dot6", 7, "next entry of the current list"},
        {"dot3", 6, "previous entry"},
        {"thumb+dots56", 25, "page down"},
        {"thumb+dots23", 26, "page up"},
        {"thumb+dots45", 27, "next letter group"},
        {"thumb+dots12", 28, "previous letter group"},
        {"dots 3 6", 5, "says the current entry; again: spelt, then with capitals"},
        {"thumb+v", 8, "says the current folder; again: spelt, then with capitals"},
        {"thumb", 4, "enters the folder or volume (after typing: applies the mask)"},
        {"k", 2, "any other cell types a character of a mask (e.g. *.kvr)"},
        {"thumb+dots17", 20, "deletes the last typed character"},
        {"thumb+dots36", 10, "marks or unmarks the file"},
        {"thumb+dots123456", 11, "marks every file of the list"},
        {"thumb+k", 12, "copy: asks whether to copy the marked (or the current) files into the device"},
        {"thumb+s", 13, "save: the same, as fixed files"},
        {"thumb+j", 21, "yes: starts the copy or save asked for"},
        {"thumb+n", 22, "no"},
        {"thumb+a", 23, "cancel"},
        {"thumb+d", 15, "file information: size on the device, whether a .kvi belongs to it"},
        {"thumb+?", 16, "status of the link"},
        {"thumb+V", 24, "version and settings"},
    };
    return chords;
}

bool press(Device& device, std::string_view chord) {
    // An unknown name throws here, before anything is sent to the device.
    const Chord c = parse_chord(chord);
    return device.key(c.code, c.flags, c.extra);
}

}  // namespace kivro::sim
