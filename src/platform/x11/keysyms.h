// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which X keysym a key action presses.
#include "platform/key_injector.h"

namespace kivro::platform::x11 {

// 0 when the action has no key (a C1 control, an unknown named key).
// Latin-1 characters are the keysyms of the same value; other characters are
// the Unicode keysyms 0x1000000 + code point.
unsigned long keysym_for(const KeyAction& action);

}  // namespace kivro::platform::x11
