#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the screen-reader test asks of the desktop, through the accessibility
bus (pyatspi) and the X server (libX11):

  at_spi_probe.py app NAME                 waits until an application NAME is on the bus
  at_spi_probe.py focus-window TITLE       gives the X input focus to the window TITLE
  at_spi_probe.py focused APP NAME         waits until APP's list NAME has the focus

Each waits up to 30 seconds; exit code 0 when it holds, 1 when not.
"""
import ctypes
import sys
import time

import pyatspi


def wait_until(check, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            if check():
                return True
        except Exception:  # an object that went away meanwhile: ask again
            pass
        time.sleep(0.1)
    return False


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def list_named(app_name, name):
    app = application(app_name)
    if app is None:
        return None
    return pyatspi.findDescendant(app, lambda o: o.name == name and o.getRole() == pyatspi.ROLE_LIST)


def focus_window(title):
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x.XOpenDisplay(None)
    if not display:
        return False

    def window_titled():
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x.XQueryTree(display, x.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                     ctypes.byref(children), ctypes.byref(n))
        for i in range(n.value):
            name = ctypes.c_char_p()
            if x.XFetchName(display, children[i], ctypes.byref(name)) and name.value == title.encode():
                return children[i]
        return 0

    found = []
    if not wait_until(lambda: found.append(window_titled()) or found[-1]):
        return False
    # Without a window manager the program takes the focus when it is given.
    x.XSetInputFocus(display, found[-1], 2, 0)  # RevertToParent, CurrentTime
    x.XSync(display, 0)
    return True


def main(argv):
    if len(argv) == 3 and argv[1] == "app":
        return wait_until(lambda: application(argv[2]) is not None)
    if len(argv) == 3 and argv[1] == "focus-window":
        return focus_window(argv[2])
    if len(argv) == 4 and argv[1] == "focused":
        return wait_until(lambda: list_named(argv[2], argv[3]).getState().contains(pyatspi.STATE_FOCUSED))
    print(__doc__, file=sys.stderr)
    return False


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv) else 1)
