// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/error_trap.h"

namespace kivro::platform::x11 {

namespace {

bool g_caught = false;

int note_error(Display*, XErrorEvent*) {
    g_caught = true;
    return 0;
}

}  // namespace

ErrorTrap::ErrorTrap() : previous_(XSetErrorHandler(note_error)) { g_caught = false; }

ErrorTrap::~ErrorTrap() { XSetErrorHandler(previous_); }

bool ErrorTrap::caught() const { return g_caught; }

}  // namespace kivro::platform::x11
