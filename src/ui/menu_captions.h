// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The captions of the option submenus, which show the value in force. The runs
// of blanks line the values up in the menu and are part of the captions.
//
// A screen reader reads a caption as it stands, blanks and abbreviations
// included; the spoken names say the same in plain words ("Handshake:
// Software") and carry no access-key marker.
#include <string>

#include "settings/options.h"

namespace kivro::ui {

std::string port_menu_caption(bool port_open, int com_num);
std::string handshake_menu_caption(bool sw_hs);
std::string table_menu_caption(settings::CharTable table);
std::string mode_menu_caption(bool switch_binary);
// "COM&1" .. "COM&9", "COM10" .. "COM16".
std::string port_entry_caption(int index);

std::string port_menu_spoken(bool port_open, int com_num);
std::string handshake_menu_spoken(bool sw_hs);
std::string table_menu_spoken(settings::CharTable table);
std::string mode_menu_spoken(bool switch_binary);
// The entries of the table submenu, whose captions run the words together.
inline constexpr const char* kAsciiEntrySpoken = "ASCII (DOS)";
inline constexpr const char* kAnsiEntrySpoken = "ANSI (Windows)";
inline constexpr const char* kUtf8EntrySpoken = "UTF-8 (Linux)";

}  // namespace kivro::ui
