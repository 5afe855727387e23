// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's application. Without a display Qt gives up with an abort and a
// page of advice; here that becomes one line on standard error and exit code 1.
#include <QApplication>

#include <memory>
#include <string>

namespace kivro::app {

// The application on the display; ends the process with code 1 when none can
// be reached. argc must outlive the application.
std::unique_ptr<QApplication> open_display(int& argc, char** argv);

// The line printed then (without the program's name), from the environment.
std::string no_display_message();

}  // namespace kivro::app
