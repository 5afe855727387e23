// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private X server (Xvfb) and a terminal window of another program on it,
// for tests that type into a real window.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "other_programs.h"

namespace kivro::test {

// Windows of other programs on a display without a window manager. Window
// ids are X11's; 0 is none.
// The top-level window titled `title` once it is mapped, or 0 after `timeout`.
unsigned long wait_for_window(const std::string& display, const std::string& title, std::chrono::milliseconds timeout);
// Gives `window` the input focus and waits until the server reports it there.
bool give_focus(const std::string& display, unsigned long window, std::chrono::milliseconds timeout);
// Waits until a pop-up (a mapped window that bypasses the window manager, as a
// menu does) is shown (`shown` true) or gone; false when `timeout` ran out.
bool wait_for_popup(const std::string& display, bool shown, std::chrono::milliseconds timeout);

// Windows made by the test itself on a display, for tests of where the input
// focus is. Each top-level window says which process it belongs to, as
// toolkits do (_NET_WM_PID), or says nothing (pid 0).
class TestWindows {
public:
    static constexpr unsigned long kNoFocus = 0;      // X11's None
    static constexpr unsigned long kPointerRoot = 1;  // the focus follows the pointer
    explicit TestWindows(const std::string& display);
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;
    // A mapped top-level window, each beside the ones before, and a mapped
    // window inside another.
    unsigned long top_level(long pid);
    unsigned long inside(unsigned long parent);
    // Each waits until the server has done it: the input focus to `window`;
    // the pointer onto `window`; the keyboard grabbed for `window` (as a menu
    // that opens does) and let go.
    void focus(unsigned long window);
    void point_at(unsigned long window);
    void grab_keyboard(unsigned long window);
    void ungrab_keyboard();

private:
    void* dpy_;
    int top_levels_ = 0;
};

// A child process, ended (SIGTERM, then reaped) when the object goes.
class Child {
public:
    Child() = default;
    // argv[0] is looked up in PATH; `env` entries ("NAME=value") are added.
    // Standard input and output go to /dev/null; other descriptors are inherited.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Xvfb on the first free display number, without TCP.
class VirtualDisplay {
public:
    // Empty on success, else why the server did not come up.
    std::string start();
    const std::string& name() const { return name_; }  // ":<n>"

private:
    Child server_;
    std::string name_;
};

// An xterm running `sh -c 'cat > <out>'`, titled `title`, holding the input
// focus of its display.
class TerminalTarget {
public:
    // Empty on success, else why. In raw mode the terminal's line editing is
    // off: every key's bytes land in the file as the terminal sends them
    // (Enter a CR, Backspace DEL, a cursor key its escape sequence).
    std::string start(const std::string& display, const std::string& title, const std::string& out_file,
                      bool raw = false);
    // The file's content once it holds `lines` newline characters, or what it
    // holds when `timeout` ends.
    std::string wait_for_lines(int lines, std::chrono::seconds timeout) const;
    // The file's content once it ends with `end`, or what it holds when `timeout` ends.
    std::string wait_for_end(const std::string& end, std::chrono::seconds timeout) const;

private:
    Child term_;
    std::string out_;
};

}  // namespace kivro::test
