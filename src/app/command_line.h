// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programs' command lines. The window's: --help and --version (answered
// without a display), --settings to name the settings file for one run,
// --headless to run without a window. The program without a window adds the
// options that the window's menus choose.
#include <string>

#include "settings/run_changes.h"

namespace kivro::app {

// Exit codes: 0 ended as asked; 1 no display; 2 a wrong argument; 3 ended
// through a quit action but the settings could not be stored.
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitWrongArgument = 2;
inline constexpr int kExitSettingsNotStored = 3;

struct CommandLine {
    // -1: go on and run; else end the program with this code (0 after --help
    // or --version, 2 after a wrong argument).
    int exit_code = -1;
    // The settings file for this run; empty: the per-user file.
    std::string settings_file;

    // Without a window only: the options given, for this run; the braille
    // keyboard on from the start.
    settings::RunChanges changes;
    bool braille_keyboard = false;
};

// Reads the arguments on a QCoreApplication of its own, so that nothing here
// needs a display. Help and version go to standard output, a wrong argument
// to standard error.
CommandLine read_command_line(int argc, char** argv);
CommandLine read_headless_command_line(int argc, char** argv);

// --settings PATH: an existing folder, or a path ending in "/", holds
// kivro_link.ini; anything else is the file itself.
std::string settings_file_for(const std::string& path);

}  // namespace kivro::app
