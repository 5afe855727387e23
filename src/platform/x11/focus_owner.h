// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which process the keys typed now would reach, and how long the input focus
// has been with this one. For the source files of this folder only: Xlib's
// macros clash with Qt and the standard library, so no public header includes
// it.
#include <X11/Xlib.h>
#include <sys/types.h>

namespace kivro::platform::x11 {

struct FocusOwner {
    pid_t pid = 0;        // 0: no window says
    Window window = None;  // the window that says (_NET_WM_PID)
};

// The process that _NET_WM_PID names on the window that gets the keys (the
// focus window, or the one under the pointer while the focus follows the
// pointer), or on the nearest window above it that carries one. Nothing when
// no window does (no focus, the root window, a program that does not say).
FocusOwner focus_owner(Display* display);

// Tells the stays of the input focus in one process's windows apart: the
// number look() returns is the same while the focus stays in the window, and
// new each time it comes back. It watches that window's focus events on the
// given connection, which nothing else may read focus events from.
class FocusStays {
public:
    // 0 while the focus is not in a window of `self`.
    unsigned long look(Display* display, pid_t self);

private:
    Window watched_ = None;  // ours, where the focus was at the last look
    unsigned long stay_ = 0;
};

}  // namespace kivro::platform::x11
