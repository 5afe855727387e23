#pragma once
// The user's options and the main window's placement. Loaded once at start,
// changed only from the menu, stored once when the main loop ends.
#include <cstdint>
#include <string>

namespace kivro::settings {

struct Options {
    int com_num = 1;              // serial port number 1 to 16
    bool sw_hs = false;           // true software handshake, false hardware
    bool switch_ansi = true;      // true: PC documents are Windows-1252 and converted
    bool switch_utf8 = false;     // true: received documents are stored in UTF-8; wins over switch_ansi
    bool switch_binary = false;   // true binary transfer mode, false text mode
    std::string startpath;        // folder shown at start (UTF-8)
    float window_left = 0.1f;     // fractions of the screen size
    float window_top = 0.1f;
    float window_width = 0.55f;
    float window_height = 0.75f;
    float window_state = 0.0f;    // 0 normal, 1 minimized, 2 maximized

    // Document text is converted between the device code and the PC's table
    // (Windows-1252, or UTF-8 around it); with neither it stays in the device code.
    bool converts_text() const { return switch_ansi || switch_utf8; }
};

}  // namespace kivro::settings
