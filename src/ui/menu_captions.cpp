// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_captions.h"

namespace kivro::ui {

// When the port is closed, com_num is ignored and the parentheses stay empty. When it is open with
// com_num 3, the caption ends in "(COM 3)".
std::string port_menu_caption(bool port_open, int com_num) {
    if (!port_open) return "&Schnittstelle              (     ) ";
    return "&Schnittstelle        (COM " + std::to_string(com_num) + ")";
}

std::string handshake_menu_caption(bool sw_hs) {
    return sw_hs ? "&Handshake          (Softw.)" : "&Handshake         (Hardw.)";
}

// Only Ascii and Utf8 return inside the switch; Ansi breaks out to the ANSI caption after it.
std::string table_menu_caption(settings::CharTable table) {
    switch (table) {
        case settings::CharTable::Ascii:
            return "&Zeichentabelle      (ASCII)";
        case settings::CharTable::Utf8:
            return "&Zeichentabelle      (UTF-8)";
        case settings::CharTable::Ansi:
            break;
    }
    return "&Zeichentabelle       (ANSI)";
}

std::string mode_menu_caption(bool switch_binary) {
    return switch_binary ? "&Modus                    (Binär)" : "&Modus                     (Text)";
}

// index starts at 0. Index 0 gives "COM&1", with 1 as the access key, and index 9 gives "COM10",
// which has no access-key marker.
std::string port_entry_caption(int index) {
    const int n = index + 1;
    return n < 10 ? "COM&" + std::to_string(n) : "COM" + std::to_string(n);
}

// The spoken form has no padding and no access-key marker. When the port is closed, com_num does
// not appear.
std::string port_menu_spoken(bool port_open, int com_num) {
    return port_open ? "Schnittstelle: COM " + std::to_string(com_num) : "Schnittstelle: nicht geöffnet";
}

std::string handshake_menu_spoken(bool sw_hs) { return sw_hs ? "Handshake: Software" : "Handshake: Hardware"; }

// Like table_menu_caption, Ansi breaks out of the switch to the closing return.
std::string table_menu_spoken(settings::CharTable table) {
    switch (table) {
        case settings::CharTable::Ascii:
            return "Zeichentabelle: ASCII (DOS)";
        case settings::CharTable::Utf8:
            return "Zeichentabelle: UTF-8 (Linux)";
        case settings::CharTable::Ansi:
            break;
    }
    return "Zeichentabelle: ANSI (Windows)";
}

std::string mode_menu_spoken(bool switch_binary) { return switch_binary ? "Modus: Binär" : "Modus: Text"; }

}  // namespace kivro::ui
