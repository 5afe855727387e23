// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Options chosen for one run (the command line of the program without a
// window). They replace what the settings file says once it is loaded, and
// they are never stored: the file keeps its own values of whatever they
// touch, also when that changes during the run (a handshake the device
// switched), and gains none it did not have.
#include <optional>
#include <string>
#include <string_view>

#include "settings/options.h"

namespace kivro::settings {

struct RunChanges {
    std::optional<int> com_num;
    // The device of the port, e.g. /dev/ttyUSB0 or /dev/serial/by-id/...
    std::optional<std::string> port_device;
    std::optional<std::string> startpath;
    std::optional<bool> sw_hs;
    std::optional<CharTable> char_table;
    std::optional<bool> switch_binary;

    void apply_to(Options& options) const;
    // Whether the value of this key of [global] is one of theirs.
    bool touches(std::string_view key) const;

    bool operator==(const RunChanges&) const = default;
};

}  // namespace kivro::settings
