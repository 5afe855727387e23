// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/focus_owner.h"

#include <X11/Xatom.h>

#include "platform/x11/error_trap.h"

namespace kivro::platform::x11 {

namespace {

// _NET_WM_PID of `w`, 0 when it has none.
pid_t pid_of(Display* display, Window w, Atom net_wm_pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// The innermost window under the pointer; the root window when it is on none.
Window under_pointer(Display* display) {
    Window w = DefaultRootWindow(display);
    for (;;) {
        Window root = None, child = None;
        int rx, ry, wx, wy;
        unsigned mask;
        if (!XQueryPointer(display, w, &root, &child, &rx, &ry, &wx, &wy, &mask) || child == None) return w;
        w = child;
    }
}

// A focus event that says the focus has gone from the window and every window
// inside it. A keyboard grab (an open menu) moves no focus.
bool focus_gone(const XFocusChangeEvent& e) {
    return e.type == FocusOut && (e.mode == NotifyNormal || e.mode == NotifyWhileGrabbed) && e.detail != NotifyInferior;
}

}  // namespace

FocusOwner focus_owner(Display* display) {
    Window w = None;
    int revert = 0;
    XGetInputFocus(display, &w, &revert);
    if (w == PointerRoot) w = under_pointer(display);
    const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", True);
    if (net_wm_pid == None) return {};
    const Window root = DefaultRootWindow(display);
    // A window manager may put the focus on a window inside the program's
    // top-level window; the top-level one carries the process.
    while (w != None && w != root) {
        if (const pid_t pid = pid_of(display, w, net_wm_pid)) return {pid, w};
        Window r = None, parent = None, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display, w, &r, &parent, &kids, &n)) return {};
        if (kids) XFree(kids);
        w = parent;
    }
    return {};
}

unsigned long FocusStays::look(Display* display, pid_t self) {
    ErrorTrap trap;  // a window may go away while we look at it
    FocusOwner owner = focus_owner(display);
    if (trap.caught() || owner.pid != self) owner = {};
    // The replies above came after every focus event that was due before
    // them: those are all queued by now.
    bool gone = false;
    XEvent e;
    while (XCheckMaskEvent(display, FocusChangeMask, &e))
        if (e.xfocus.window == watched_ && focus_gone(e.xfocus)) gone = true;
    if (owner.window != watched_) {
        if (watched_ != None) XSelectInput(display, watched_, NoEventMask);
        if (owner.window != None) XSelectInput(display, owner.window, FocusChangeMask);
        watched_ = owner.window;
        gone = true;
    }
    XSync(display, False);  // an error on a window that went away, inside the trap
    if (watched_ == None) return 0;
    if (gone) ++stay_;
    return stay_;
}

}  // namespace kivro::platform::x11
