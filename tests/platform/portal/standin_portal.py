#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the desktop's side of the RemoteDesktop portal, on a
private session bus, that writes down every call it gets, one line each, to
standard output and answers as the test says.

  standin_portal.py backend NAME ANSWER
      A portal backend (org.freedesktop.impl.portal.RemoteDesktop) owning
      NAME, for the real xdg-desktop-portal to hand its calls to: the
      desktop's part, the dialog included.
  standin_portal.py frontend VERSION ANSWER
      The portal itself (org.freedesktop.portal.RemoteDesktop of
      org.freedesktop.portal.Desktop) in interface VERSION, where the frontend
      of the distribution has an older one: from version 2 on it keeps a grant
      when handed the restore token it gave with it.

ANSWER is what the PC user does in the dialog: "grant", "refuse", or "hold",
which keeps it open until a line on standard input says "grant" or "refuse".
A line "close" ends the started session as the desktop's own controls do.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

KEYBOARD = 1
PROPERTIES = "org.freedesktop.DBus.Properties"


def say(line):
    print(line, flush=True)


class Dialog:
    """The PC user's answer to Start, now or when standard input gives it."""

    def __init__(self, answer):
        self.answer = answer
        self.waiting = None
        self.on_close = None
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, self.line)

    def ask(self, give):
        if self.answer == "hold":
            self.waiting = give
        else:
            give(self.answer == "grant")

    def line(self, fd, condition):
        text = sys.stdin.readline().strip()
        if not text:
            return condition & GLib.IO_HUP == 0
        if text in ("grant", "refuse") and self.waiting:
            give, self.waiting = self.waiting, None
            give(text == "grant")
        elif text == "close" and self.on_close:
            self.on_close()
        return True


def options_text(options):
    return " ".join("%s=%s" % (k, options[k]) for k in sorted(options) if k not in ("handle_token", "session_handle_token"))


class PropertiesMixin:
    def props(self):
        return {"AvailableDeviceTypes": dbus.UInt32(7), "version": dbus.UInt32(self.version)}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != self.interface or name not in self.props():
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.props()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props() if interface == self.interface else {}


IMPL = "org.freedesktop.impl.portal.RemoteDesktop"
IMPL_SESSION = "org.freedesktop.impl.portal.Session"


class ImplSession(dbus.service.Object):
    @dbus.service.method(IMPL_SESSION)
    def Close(self):
        say("Session.Close")
        self.remove_from_connection()

    @dbus.service.signal(IMPL_SESSION, signature="")
    def Closed(self):
        pass


class Backend(dbus.service.Object, PropertiesMixin):
    interface = IMPL
    version = 1

    def __init__(self, bus, dialog):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.bus = bus
        self.dialog = dialog
        self.sessions = {}

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def CreateSession(self, handle, session_handle, app_id, options):
        say("CreateSession")
        self.sessions[str(session_handle)] = ImplSession(self.bus, session_handle)
        return dbus.UInt32(0), {"session_id": dbus.String(str(session_handle))}

    @dbus.service.method(IMPL, in_signature="oosa{sv}", out_signature="ua{sv}")
    def SelectDevices(self, handle, session_handle, app_id, options):
        say("SelectDevices " + options_text(options))
        return dbus.UInt32(0), {}

    @dbus.service.method(IMPL, in_signature="oossa{sv}", out_signature="ua{sv}", async_callbacks=("reply", "error"))
    def Start(self, handle, session_handle, app_id, parent_window, options, reply, error):
        say("Start")

        def give(yes):
            say("Dialog " + ("granted" if yes else "refused"))
            if yes:
                self.dialog.on_close = lambda: self.close(str(session_handle))
                reply(dbus.UInt32(0), {"devices": dbus.UInt32(KEYBOARD)})
            else:
                reply(dbus.UInt32(1), {})

        self.dialog.ask(give)

    def close(self, path):
        say("closed by the desktop")
        session = self.sessions.pop(path, None)
        if session:
            session.Closed()

    @dbus.service.method(IMPL, in_signature="oa{sv}iu")
    def NotifyKeyboardKeycode(self, session_handle, options, keycode, state):
        say("key %d %s" % (keycode, "down" if state else "up"))


PORTAL = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
DESKTOP = "/org/freedesktop/portal/desktop"


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path
        self.started = False

    @dbus.service.method(SESSION)
    def Close(self):
        say("Session.Close")
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass


class Frontend(dbus.service.Object, PropertiesMixin):
    interface = PORTAL

    def __init__(self, bus, version, dialog):
        super().__init__(bus, DESKTOP)
        self.bus = bus
        self.version = version
        self.dialog = dialog
        self.sessions = {}
        self.persist = {}
        self.tokens = 0

    def path_for(self, kind, sender, options, key):
        # The documented paths, which the caller listens to before its call.
        if key not in options:
            say("ERROR: no " + key)
        return "%s/%s/%s/%s" % (DESKTOP, kind, sender[1:].replace(".", "_"), options.get(key, "missing"))

    def answer(self, handle, response, results):
        def emit():
            request = Request(self.bus, handle)
            request.Response(dbus.UInt32(response), results)
            request.remove_from_connection()
            return False

        # After the reply that names the handle, as a real portal may.
        GLib.idle_add(emit)
        return dbus.ObjectPath(handle)

    @dbus.service.method(PORTAL, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        say("CreateSession")
        session = self.path_for("session", sender, options, "session_handle_token")
        self.sessions[session] = Session(self.bus, session)
        return self.answer(self.path_for("request", sender, options, "handle_token"), 0,
                           {"session_handle": dbus.String(session)})

    @dbus.service.method(PORTAL, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender):
        say("SelectDevices " + options_text(options))
        if self.version < 2 and ("persist_mode" in options or "restore_token" in options):
            say("ERROR: options of version 2 in version %d" % self.version)
        self.persist[str(session)] = int(options.get("persist_mode", 0))
        return self.answer(self.path_for("request", sender, options, "handle_token"), 0, {})

    @dbus.service.method(PORTAL, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent_window, options, sender):
        say("Start")
        handle = self.path_for("request", sender, options, "handle_token")

        def give(yes):
            say("Dialog " + ("granted" if yes else "refused"))
            results = {"devices": dbus.UInt32(KEYBOARD)}
            if yes and self.persist.get(str(session)):
                self.tokens += 1
                results["restore_token"] = dbus.String("token-%d" % self.tokens)
            if yes:
                self.sessions[str(session)].started = True
                self.dialog.on_close = lambda: self.close(str(session))
            request = Request(self.bus, handle)
            request.Response(dbus.UInt32(0 if yes else 1), results if yes else {})
            request.remove_from_connection()

        GLib.idle_add(lambda: self.dialog.ask(give) and False)
        return dbus.ObjectPath(handle)

    def close(self, path):
        say("closed by the desktop")
        session = self.sessions.pop(path, None)
        if session:
            session.started = False
            session.Closed({})

    @dbus.service.method(PORTAL, in_signature="oa{sv}iu")
    def NotifyKeyboardKeycode(self, session, options, keycode, state):
        started = self.sessions.get(str(session))
        if not started or not started.started:
            raise dbus.exceptions.DBusException("session not started", name="org.freedesktop.DBus.Error.AccessDenied")
        say("key %d %s" % (keycode, "down" if state else "up"))


def main():
    role, what, answer = sys.argv[1:4]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    dialog = Dialog(answer)
    if role == "backend":
        keep = (Backend(bus, dialog), dbus.service.BusName(what, bus))
    else:
        keep = (Frontend(bus, int(what), dialog), dbus.service.BusName("org.freedesktop.portal.Desktop", bus))
    say("ready")
    GLib.MainLoop().run()
    del keep


if __name__ == "__main__":
    main()
