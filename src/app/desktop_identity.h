// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program as the desktop knows it: the desktop file's name (which docks
// and task switchers match the window against; on X11 it is also the
// window's class) and the icon of its windows.

class QWidget;

namespace kivro::app {

inline constexpr const char* kDesktopFileName = "org.kivrolink.kivrolink";

// Sets both on the running application, given its first window before it
// is shown: the icon
// from the icon theme (the installed hicolor icon), else the one built into
// the program.
void take_desktop_identity(QWidget& first_window);

}  // namespace kivro::app
