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

}  // namespace kivro::platform::posix
