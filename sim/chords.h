// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key chords by readable names, for test scripts and the simulator program:
//   "dot6", "dots 3 6", "dots36", "thumb", "blank", "thumb+k", "thumb+V",
//   "thumb+blank+dots36", a character "k", "K", "?" (its braille cell),
//   "char:*" (any character, also "+"), "cell:68" (a raw cell), "extra:1",
//   "none" (the empty key command). Parts are joined by "+".
#include <cstdint>
#include <string_view>
#include <vector>

namespace kivro::sim {

class Device;

struct Chord {
    std::uint8_t code = 0;   // braille keys, one bit per dot
    std::uint8_t flags = 0;  // 0x10 thumb key, 0x01 blank key
    std::uint8_t extra = 0;
    bool operator==(const Chord&) const = default;
};

// Throws std::invalid_argument for a name it does not know.
Chord parse_chord(std::string_view name);

// The braille cell that types a character (UTF-8, one character) on the device.
std::uint8_t cell_for_character(std::string_view utf8_character);

// A chord of one of the PC's commands and what the PC does on it.
struct CommandChord {
    const char* name;        // as parse_chord reads it
    std::uint8_t command;    // the PC's command code, with nothing typed, in the file list
    const char* on_the_pc;
};
// Every command the PC knows, one chord for each (for kivro-sim -h).
const std::vector<CommandChord>& command_chords();

// Sends the chord as a key command and serves the PC until the command ends.
bool press(Device& device, std::string_view chord);

}  // namespace kivro::sim
