#include "platform/x11/focus_owner.h"

#include <X11/Xatom.h>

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

}  // namespace

pid_t focus_owner(Display* display) {
    Window w = None;
    int revert = 0;
    XGetInputFocus(display, &w, &revert);
    const Atom net_wm_pid = XInternAtom(display, "_NET_WM_PID", True);
    if (net_wm_pid == None) return 0;
    const Window root = DefaultRootWindow(display);
    // A window manager may put the focus on a window inside the program's
    // top-level window; the top-level one carries the process.
    while (w != None && w != PointerRoot && w != root) {
        if (const pid_t pid = pid_of(display, w, net_wm_pid)) return pid;
        Window r = None, parent = None, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display, w, &r, &parent, &kids, &n)) return 0;
        if (kids) XFree(kids);
        w = parent;
    }
    return 0;
}

}  // namespace kivro::platform::x11
