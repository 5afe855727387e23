#pragma once
// The captions of the option submenus, which show the value in force. The runs
// of blanks line the values up in the menu and are part of the captions.
#include <string>

namespace kivro::ui {

std::string port_menu_caption(bool port_open, int com_num);
std::string handshake_menu_caption(bool sw_hs);
std::string table_menu_caption(bool switch_ansi);
std::string mode_menu_caption(bool switch_binary);
// "COM&1" .. "COM&9", "COM10" .. "COM16".
std::string port_entry_caption(int index);

inline constexpr const char* kBrailleInputAnnouncement = "kivro wird nun als Braill eingabe für den P C verwendet";

}  // namespace kivro::ui
