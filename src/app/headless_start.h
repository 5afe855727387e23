// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window program hands a run without a window to kivrolink-headless, the
// program beside it that never loads a GUI library: when --headless is
// given, or when there is no display and the settings say [global]
// headless=true. It does so before any part of the display is touched.
#include <string>

namespace kivro::app {

// --headless among the arguments (before a "--").
bool asks_for_headless(int argc, char** argv);
// Neither an X11 nor a Wayland display named, and no Qt platform forced.
bool no_display_in_environment();
// [global] headless in the settings file (empty: the per-user file) is true.
bool settings_ask_for_headless(const std::string& settings_file);
// Replaces this process with kivrolink-headless from the folder of this
// program, with the same arguments. Returns only when that fails: the exit
// code then, after a line on standard error.
int exec_headless(char** argv);

}  // namespace kivro::app
