// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which device a port number means. The user may name the device of any port in
// the settings store, section "ports", key "COM<n>" (for instance
// COM5=/dev/ttyUSB0 or COM16=/dev/serial/by-id/...). A port without such an
// entry, or with an empty one, reaches the usual Linux devices:
//
//   COM1  .. COM4   /dev/ttyS0   .. /dev/ttyS3    (serial ports on the board)
//   COM5  .. COM8   /dev/ttyUSB0 .. /dev/ttyUSB3  (USB serial adapters)
//   COM9  .. COM12  /dev/ttyACM0 .. /dev/ttyACM3  (USB modem-class adapters)
//   COM13 .. COM16  /dev/ttyS4   .. /dev/ttyS7    (further board or card ports)
#include <string>

#include "platform/settings_store.h"

namespace kivro::platform::posix {

inline constexpr int kFirstPortNumber = 1;
inline constexpr int kLastPortNumber = 16;

// "COM<n>".
std::string port_name(int n);
// The device of the table above; empty for a number outside 1 to 16.
std::string default_device_path(int n);
// The device the store names for port n, else the default; empty for a number
// outside 1 to 16.
std::string device_path_for_port(const SettingsStore& store, int n);
// Whether the store names a device for port n.
bool port_is_mapped(const SettingsStore& store, int n);

// Where udev names every USB serial adapter by its maker, model and serial number.
inline constexpr const char* kUsbAdapterFolder = "/dev/serial/by-id";
// The one USB serial adapter in `folder`: its path there, or empty when there
// is none or more than one. A port whose own device is missing and that the
// store does not map uses it instead.
std::string only_usb_adapter(const std::string& folder = kUsbAdapterFolder);

}  // namespace kivro::platform::posix
