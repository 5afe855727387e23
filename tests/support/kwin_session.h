// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private KWin (KDE Plasma's compositor) on its virtual backend, with a
// D-Bus session of its own and the keyboard layout set as KDE sets it
// (kxkbrc), and a window of another program in it that records the keys it
// receives, for tests that type into a real window there.
//
// KWin starts from a copy of its binary in the test's folder: Debian's binary
// carries a file capability (cap_sys_resource), which exec grants only within
// the caller's bounding set, so where that lacks it (as in many containers)
// the binary does not start at all ("Operation not permitted"); the copy has
// no capability and needs none. KWin draws with QPainter into memory, without
// Xwayland, lock screen, global shortcuts or activities, on a session bus of
// its own (dbus-daemon); its scripting (over that bus, with dbus-send) tells
// which window is active and gives another the focus.
//
// KWin gives its fake input only to a program that a desktop file in its data
// folders lists the interface in and names by its path: it compares the file
// the client process runs (/proc/PID/exe) to Exec, links resolved on both
// sides and a relative Exec taken from KWin's own working folder (so a bare
// name does not match). It keeps the desktop files it has read in a cache, so
// start() writes one for each program to trust before KWin starts, with a
// cache folder of its own.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kivro::test {

class VirtualKwin {
public:
    VirtualKwin() = default;
    ~VirtualKwin();
    VirtualKwin(const VirtualKwin&) = delete;
    VirtualKwin& operator=(const VirtualKwin&) = delete;

    // Empty on success, else why KWin did not come up (starts with "no " when
    // kwin_wayland or dbus-daemon is not installed). `layout`: the session's
    // keyboard layout ("de"); `trusted`: the programs (absolute paths) KWin
    // gives its fake input to.
    std::string start(const std::string& layout, const std::vector<std::string>& trusted);
    // The compositor's socket, an absolute path: clients take it as WAYLAND_DISPLAY.
    const std::string& socket() const { return socket_; }
    // What a client of this compositor needs in its environment: the
    // compositor and the session's KDE settings (the layout among them).
    std::vector<std::string> client_env() const;
    // Gives the focus to the window with `app_id` and waits until KWin says so.
    bool focus(const std::string& app_id, std::chrono::milliseconds timeout) const;
    // Waits until a window with `app_id` is there.
    bool wait_for_window(const std::string& app_id, std::chrono::milliseconds timeout) const;
    // Ends KWin; its clients lose their connection.
    void stop();
    // KWin's own messages, for a failure report.
    std::string log() const;

private:
    // Runs `body` in KWin's scripting, where say(text) answers; what it said,
    // or nullopt when KWin did not run it.
    std::optional<std::vector<std::string>> script(const std::string& body) const;
    // The active window's app_id, empty when none is active.
    std::optional<std::string> active_window() const;

    pid_t bus_ = -1, kwin_ = -1;
    std::string dir_, runtime_, socket_, bus_address_;
    mutable int scripts_ = 0;
};

// kivro-key-recorder (key_recorder.cpp): a window that writes each key it
// receives to a file as a terminal in raw mode sends it.
class KeyRecorder {
public:
    ~KeyRecorder();
    // Empty on success, else why; the window has the focus then.
    std::string start(const VirtualKwin& kwin, const std::string& app_id, const std::string& out_file);
    // The file's content once it ends with `end`, or what it holds after `timeout`.
    std::string wait_for_end(const std::string& end, std::chrono::milliseconds timeout) const;

private:
    pid_t pid_ = -1;
    std::string out_;
};

}  // namespace kivro::test
