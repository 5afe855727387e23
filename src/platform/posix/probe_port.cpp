// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/probe_port.h"

#include "platform/posix/port_map.h"
#include "platform/posix/tty_port.h"
#include "platform/serial_port.h"

namespace kivro::platform::posix {

PortOpen probe_port(const SettingsStore& store, int n, std::string* error_text) {
    const std::string path = device_path_for_port(store, n);
    if (path.empty()) {
        if (error_text) *error_text = port_name(n) + ": keine solche Schnittstelle";
        return PortOpen::NoSuchPort;
    }
    TtyPort tty;
    const PortOpen result = tty.open(path, "115200,N,8,1");
    // The text is taken before close(); close() on a port that failed to open returns at once.
    if (error_text) *error_text = tty.last_error_text();
    tty.close();
    return result;
}

}  // namespace kivro::platform::posix
