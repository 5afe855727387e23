#include "platform/posix/port_map.h"

namespace kivro::platform::posix {

std::string port_name(int n) { return "COM" + std::to_string(n); }

std::string default_device_path(int n) {
    if (n < kFirstPortNumber || n > kLastPortNumber) return {};
    const int group = (n - 1) / 4;
    const int index = (n - 1) % 4;
    switch (group) {
        case 0: return "/dev/ttyS" + std::to_string(index);
        case 1: return "/dev/ttyUSB" + std::to_string(index);
        case 2: return "/dev/ttyACM" + std::to_string(index);
        default: return "/dev/ttyS" + std::to_string(4 + index);
    }
}

std::string device_path_for_port(const SettingsStore& store, int n) {
    if (n < kFirstPortNumber || n > kLastPortNumber) return {};
    std::string path = store.get("ports", port_name(n), "");
    if (path.empty()) path = default_device_path(n);
    return path;
}

}  // namespace kivro::platform::posix
