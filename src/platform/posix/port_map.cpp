// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/port_map.h"

#include <filesystem>
#include <system_error>

namespace kivro::platform::posix {

std::string port_name(int n) { return "COM" + std::to_string(n); }

std::string default_device_path(int n) {
    if (n < kFirstPortNumber || n > kLastPortNumber) return {};
    // For example, n = 10 gives group 2 and index 1, so /dev/ttyACM1; n = 14 gives group 3 and
    // index 1, so /dev/ttyS5.
    const int group = (n - 1) / 4;
    const int index = (n - 1) % 4;
    switch (group) {
        case 0: return "/dev/ttyS" + std::to_string(index);
        case 1: return "/dev/ttyUSB" + std::to_string(index);
        case 2: return "/dev/ttyACM" + std::to_string(index);
        default: return "/dev/ttyS" + std::to_string(4 + index);
    }
}

// An empty entry counts as no mapping, matching device_path_for_port, which then falls back to the
// default.
bool port_is_mapped(const SettingsStore& store, int n) { return !store.get("ports", port_name(n), "").empty(); }

std::string only_usb_adapter(const std::string& folder) {
    std::error_code ec;
    std::string found;
    // A folder that is missing or cannot be read ends the loop through ec, and the result is
    // empty.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Meeting a second entry means more than one adapter, so the result is empty without
        // reading further.
        if (!found.empty()) return {};
        found = it->path().string();
    }
    return found;
}

std::string device_path_for_port(const SettingsStore& store, int n) {
    if (n < kFirstPortNumber || n > kLastPortNumber) return {};
    std::string path = store.get("ports", port_name(n), "");  // the user's entry wins
    if (path.empty()) path = default_device_path(n);
    return path;
}

}  // namespace kivro::platform::posix
