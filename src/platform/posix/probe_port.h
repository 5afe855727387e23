// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace kivro::platform::posix {

// Whether port n can be opened: maps n to its device, opens it at
// "115200,N,8,1" and closes it at once. NoSuchPort: no device of that number;
// any other failure: the device exists but cannot be opened (held by this or
// another program, no permission). The reason goes to *error_text when given.
PortOpen probe_port(const SettingsStore& store, int n, std::string* error_text = nullptr);

}  // namespace kivro::platform::posix
