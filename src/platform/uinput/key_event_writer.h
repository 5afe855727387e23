// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the uinput injector's key events go: the kernel's uinput device in the
// program, a recorder in the tests.
#include <cstdint>

namespace kivro::platform::uinput {

class KeyEventWriter {
public:
    virtual ~KeyEventWriter() = default;
    // One key event (an evdev key code) and the report that ends its frame;
    // false when the device did not take it.
    virtual bool key(std::uint16_t code, bool pressed) = 0;
};

}  // namespace kivro::platform::uinput
