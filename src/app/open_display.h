// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's application, made only where a display answers. Before any
// GUI object exists, the display servers Qt would use are asked directly:
// where none answers, one line says so (Qt itself would give up with an abort
// and a page of advice). Where one answers, Qt starts, and whatever goes wrong
// after that Qt says in its own words.
#include <QApplication>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro::app {

enum class DisplayServer { X11, Wayland };

// What the environment says about displays.
struct DisplayEnvironment {
    std::string qt_platform;      // QT_QPA_PLATFORM
    std::string x_display;        // DISPLAY
    std::string wayland_display;  // WAYLAND_DISPLAY
    static DisplayEnvironment of_this_process();
};

// The display servers to ask before Qt starts; nothing to ask (nullopt) when
// the Qt platform named needs no server we know (offscreen, minimal, vnc, one
// of another name): Qt then starts and judges for itself. An empty list: no
// display at all.
std::optional<std::vector<DisplayServer>> display_servers_to_ask(const DisplayEnvironment& env);

// The application on the display; null when none answers, after one line on
// standard error (and, for a person at a terminal, the way to run without a
// window). argc must outlive the application.
std::unique_ptr<QApplication> open_display(int& argc, char** argv);

// The line printed then (without the program's name), from the environment.
std::string no_display_message();

}  // namespace kivro::app
