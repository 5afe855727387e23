// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/run_changes.h"

namespace kivro::settings {

// Only the fields that were given replace the loaded ones. The character table goes through
// set_char_table, so switch_ansi and switch_utf8 change together; Utf8, for example, sets both
// true.
void RunChanges::apply_to(Options& options) const {
    if (com_num) options.com_num = *com_num;
    if (port_device) options.port_device = *port_device;
    if (startpath) options.startpath = *startpath;
    if (sw_hs) options.sw_hs = *sw_hs;
    if (char_table) options.set_char_table(*char_table);
    if (switch_binary) options.switch_binary = *switch_binary;
}

// A set char_table claims both switch_ansi and switch_utf8. Any other key, port_device's included,
// gives false.
bool RunChanges::touches(std::string_view key) const {
    if (key == "com_num") return com_num.has_value();
    if (key == "startpath") return startpath.has_value();
    if (key == "sw_hs") return sw_hs.has_value();
    if (key == "switch_ansi" || key == "switch_utf8") return char_table.has_value();
    if (key == "switch_binary") return switch_binary.has_value();
    return false;
}

}  // namespace kivro::settings
