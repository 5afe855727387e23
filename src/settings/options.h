// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's options and the main window's placement. Loaded once at start,
// changed only from the menu, stored once when the main loop ends.
#include <cstdint>
#include <string>

namespace kivro::settings {

// The character table of the menu: document texts on the PC in the device's
// own code (ASCII), in Windows-1252 (ANSI) or in UTF-8 around Windows-1252.
enum class CharTable { Ascii, Ansi, Utf8 };

struct Options {
    int com_num = 1;              // serial port number 1 to 16
    bool sw_hs = false;           // true software handshake, false hardware
    bool switch_ansi = true;      // true: PC documents are Windows-1252 and converted
    bool switch_utf8 = false;     // true: received documents are stored in UTF-8; wins over switch_ansi
    bool switch_binary = false;   // true binary transfer mode, false text mode
    // Documents (Word, PDF, ...) go to the device as their text, in text mode.
    bool convert_documents = true;
    std::string startpath;        // folder shown at start (UTF-8)
    // For one run, never stored: the port's device in place of the one its
    // number names (empty: that one).
    std::string port_device;
    float window_left = 0.1f;     // fractions of the screen size
    float window_top = 0.1f;
    float window_width = 0.55f;
    float window_height = 0.75f;
    float window_state = 0.0f;    // 0 normal, 1 minimized, 2 maximized

    // Document text is converted between the device code and the PC's table
    // (Windows-1252, or UTF-8 around it); with neither it stays in the device code.
    bool converts_text() const { return switch_ansi || switch_utf8; }

    CharTable char_table() const {
        return switch_utf8 ? CharTable::Utf8 : switch_ansi ? CharTable::Ansi : CharTable::Ascii;
    }
    // UTF-8 keeps switch_ansi on, so that a settings file read by a program
    // that knows nothing of switch_utf8 still converts.
    void set_char_table(CharTable table) {
        switch_ansi = table != CharTable::Ascii;
        switch_utf8 = table == CharTable::Utf8;
    }
};

}  // namespace kivro::settings
