// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module Settings: the options and the main window's placement, read once
// at start and written once when the main loop ends.
#include "platform/settings_store.h"
#include "settings/options.h"
#include "settings/run_changes.h"

namespace kivro::settings {

// Reads the ten persisted values, each with its default. A value that cannot be
// converted to its type (a hand-edited file) counts as absent.
void load_settings(const platform::SettingsStore& store, Options& opt);
// Writes the ten values back, except those `run` touches; the caller captures
// the window geometry first (capture_window_geometry).
void store_settings(platform::SettingsStore& store, const Options& opt, const RunChanges& run = {});

// Window state as stored: 0 normal, 1 minimized, 2 maximized.
enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// Screen and window measured in one unit (the window system's pixels).
struct ScreenSize {
    double width = 0;
    double height = 0;
};

struct WindowPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    WindowState state = WindowState::Normal;
};

// The normal placement and the state the window takes at start. Nothing is
// checked against the screen: a window partly off the screen stays there.
WindowPlacement apply_window_geometry(const Options& opt, ScreenSize screen);

// Before storing: the current state always; the four fractions only when the
// window is normal (minimized or maximized keep the normal placement read at
// start).
void capture_window_geometry(Options& opt, const WindowPlacement& current, ScreenSize screen);

}  // namespace kivro::settings
