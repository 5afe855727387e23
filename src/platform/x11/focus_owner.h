#pragma once
// Which process owns the window that has the X input focus. For the source
// files of this folder only: Xlib's macros clash with Qt and the standard
// library, so no public header includes it.
#include <X11/Xlib.h>
#include <sys/types.h>

namespace kivro::platform::x11 {

// The process that _NET_WM_PID names on the focused window or on the nearest
// window above it that carries one; 0 when none does (no focus, the focus on
// the root or following the pointer, a program that does not say).
pid_t focus_owner(Display* display);

}  // namespace kivro::platform::x11
