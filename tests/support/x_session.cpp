// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "text_files.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;

// Success of stat means the path exists, whatever kind of entry it is.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Depth-first search from w: first w's own name via XFetchName, then each child in the order
// XQueryTree gives; returns the first window whose name equals title exactly, or 0. An unnamed
// window is not matched, but its children are still searched.
Window find_titled(Display* dpy, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    // A failed query, for instance on a window that has just gone, ends this branch with 0 instead
    // of failing the search.
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &count)) return 0;
    Window found = 0;
    // The loop stops at the first match, so later siblings and their subtrees are never queried.
    for (unsigned i = 0; i < count && !found; ++i) found = find_titled(dpy, kids[i], title);
    if (kids) XFree(kids);
    return found;
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    // IsViewable needs the window and all its ancestors to be mapped; a mapped window under an
    // unmapped parent reads IsUnviewable.
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// Windows of other programs come and go while we look at them: a request
// about one that has just gone is no failure of the test.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Display* open_tolerant(const std::string& display) {
    // The handler is process-wide and stays installed after the call, so every later X error in
    // this process is ignored as well.
    XSetErrorHandler(ignore_x_errors);
    return XOpenDisplay(display.c_str());
}

// Only direct children of the root are examined: one counts as a pop-up when it is viewable and
// has override_redirect set.
bool any_popup_shown(Display* dpy) {
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        found = XGetWindowAttributes(dpy, kids[i], &a) && a.map_state == IsViewable && a.override_redirect;
    }
    if (kids) XFree(kids);
    return found;
}

}  // namespace

unsigned long wait_for_window(const std::string& display, const std::string& title, std::chrono::milliseconds timeout) {
    Display* dpy = open_tolerant(display);
    if (!dpy) return 0;
    Window w = 0;
    // w is assigned inside the condition, so after a timeout it still holds the last window found
    // by title, which may not be viewable.
    wait_until([&] { return (w = find_titled(dpy, DefaultRootWindow(dpy), title)) && viewable(dpy, w); }, timeout);
    // A window that was found but never became viewable is reported as 0.
    if (w && !viewable(dpy, w)) w = 0;
    XCloseDisplay(dpy);
    return w;
}

bool give_focus(const std::string& display, unsigned long window, std::chrono::milliseconds timeout) {
    Display* dpy = open_tolerant(display);
    if (!dpy) return false;
    // XSync waits until the server has handled the request; RevertToPointerRoot moves the focus to
    // the pointer root if the window becomes unviewable.
    XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    const bool there = wait_until(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(dpy, &focus, &revert);
            return focus == window;
        },
        timeout);
    XCloseDisplay(dpy);
    return there;
}

bool wait_for_popup(const std::string& display, bool shown, std::chrono::milliseconds timeout) {
    Display* dpy = open_tolerant(display);
    if (!dpy) return false;
    // With shown false this waits until no pop-up is left.
    const bool done = wait_until([&] { return any_popup_shown(dpy) == shown; }, timeout);
    XCloseDisplay(dpy);
    return done;
}

bool Child::start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    // The resolved path is executed, while argv[0] reaches the child unchanged.
    const std::string program = find_program(argv.at(0));
    if (program.empty()) return false;
    std::vector<char*> args;
    // The pointers refer to argv's own strings, so argv must stay alive until execv in the child.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // putenv runs only in the child, so the parent's environment is untouched; each entry adds
        // to or overrides what the child inherited.
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        // All three standard descriptors go to /dev/null; other open descriptors, such as the pipe
        // end handed to Xvfb, survive execv.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    // true means only that fork worked: a program that cannot be executed shows up as a child
    // exiting with status 127.
    return true;
}

Child::~Child() {
    // A Child that never started (pid -1) or failed to fork has nothing to end.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // The child gets SIGTERM and up to 5 s to exit; after that it is killed and reaped with a
    // blocking wait.
    if (!wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 5000ms)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

std::string VirtualDisplay::start() {
    if (find_program("Xvfb").empty()) return "Xvfb is not installed";
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    // The server picks a free display number and writes it to the pipe once it
    // accepts connections. It must not reset when its last client leaves: a
    // test's short look at the display would drop whoever connects meanwhile.
    const std::string fd = std::to_string(fds[1]);
    const bool started =
        server_.start({"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"});
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return "Xvfb did not start";
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + 10s;
    char ch = 0;
    // One byte is read at a time, polling in 200 ms steps for up to 10 s, until a newline, end of
    // file or an error; a server writing "1\n" yields the name ":1".
    while (std::chrono::steady_clock::now() < end && ::poll(&p, 1, 200) >= 0) {
        // POLLHUP is accepted as well, so end of file is read and ends the loop instead of waiting
        // out the 10 s.
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        if (::read(fds[0], &ch, 1) != 1 || ch == '\n') break;
        number += ch;
    }
    ::close(fds[0]);
    if (number.empty()) return "Xvfb gave no display number";
    name_ = ":" + number;
    return {};
}

std::string TerminalTarget::start(const std::string& display, const std::string& title, const std::string& out_file,
                                  bool raw) {
    if (find_program("xterm").empty()) return "xterm is not installed";
    out_ = out_file;
    const std::string ready = out_file + ".ready";
    ::unlink(out_file.c_str());
    ::unlink(ready.c_str());
    // -u8 with LC_ALL=C.UTF-8 runs xterm in UTF-8; in raw mode stty turns off line editing and
    // echo before the marker is made, and cat then copies the received bytes into the output file.
    if (!term_.start({"xterm", "-u8", "-fa", "Monospace", "-title", title, "-e", "sh", "-c",
                      std::string(raw ? "stty raw -echo && " : "") + "touch '" + ready + "'; exec cat > '" + out_file + "'"},
                     {"DISPLAY=" + display, "LC_ALL=C.UTF-8"}))
        return "xterm did not start";

    Display* dpy = open_tolerant(display);
    if (!dpy) return "cannot open " + display;
    Window w = 0;
    // Up to 10 s for a window with this exact title to become viewable.
    wait_until([&] { return (w = find_titled(dpy, DefaultRootWindow(dpy), title)) && viewable(dpy, w); }, 10000ms);
    if (w) {
        // No window manager: give the terminal the focus ourselves.
        XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
        XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    if (!w) return "the terminal window did not appear";
    // The marker shows that the shell inside the terminal ran, so keys typed after this reach cat.
    if (!wait_until([&] { return file_exists(ready); }, 10000ms)) return "the shell in the terminal did not start";
    return {};
}

std::string TerminalTarget::wait_for_lines(int lines, std::chrono::seconds timeout) const {
    std::string got;
    wait_until(
        [&] {
            got = read_text(out_);
            // The whole file is read again on every poll, and what was read last is returned even
            // when the timeout ends the wait.
            return std::count(got.begin(), got.end(), '\n') >= lines;
        },
        timeout);
    return got;
}

std::string TerminalTarget::wait_for_end(const std::string& end, std::chrono::seconds timeout) const {
    std::string got;
    wait_until(
        [&] {
            got = read_text(out_);
            // A suffix test: content "ab\r" satisfies end "\r", and content shorter than end never
            // does.
            return got.size() >= end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0;
        },
        timeout);
    return got;
}

// One connection is kept for the object's lifetime; when the display cannot be opened dpy_ is
// null, and every method then does nothing or returns 0.
TestWindows::TestWindows(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {}

TestWindows::~TestWindows() {
    if (dpy_) XCloseDisplay(static_cast<Display*>(dpy_));
}

unsigned long TestWindows::top_level(long pid) {
    auto* dpy = static_cast<Display*>(dpy_);
    if (!dpy) return 0;
    // Each new top-level window is 50x50 and placed 60 px right of the one before (x 0, 60, 120,
    // ...), so they never overlap.
    const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 60 * top_levels_++, 0, 50, 50, 0, 0, 0);
    if (pid) {
        const Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
        // _NET_WM_PID is one 32-bit CARDINAL; Xlib takes format-32 data as an array of long, which
        // is why pid is a long.
        XChangeProperty(dpy, w, net_wm_pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    }
    XMapWindow(dpy, w);
    // After XSync the server has handled the map request, so the window id is returned only once
    // the request is done.
    XSync(dpy, False);
    return w;
}

unsigned long TestWindows::inside(unsigned long parent) {
    auto* dpy = static_cast<Display*>(dpy_);
    if (!dpy) return 0;
    // A 20x20 child at (5, 5) of its parent, small enough to fit inside a 50x50 top-level window.
    const Window w = XCreateSimpleWindow(dpy, parent, 5, 5, 20, 20, 0, 0, 0);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    return w;
}

void TestWindows::focus(unsigned long window) {
    auto* dpy = static_cast<Display*>(dpy_);
    if (!dpy) return;
    // RevertToNone sends the focus to None if this window becomes unviewable, unlike the
    // RevertToPointerRoot used for the windows of other programs.
    XSetInputFocus(dpy, window, RevertToNone, CurrentTime);
    XSync(dpy, False);
}

void TestWindows::point_at(unsigned long window) {
    auto* dpy = static_cast<Display*>(dpy_);
    if (!dpy) return;
    // The pointer lands at (10, 10) relative to the window, inside both the 50x50 top-level
    // windows and the 20x20 inner ones.
    XWarpPointer(dpy, None, window, 0, 0, 0, 0, 10, 10);
    XSync(dpy, False);
}

void TestWindows::grab_keyboard(unsigned long window) {
    auto* dpy = static_cast<Display*>(dpy_);
    if (!dpy) return;
    // With owner_events False every key event goes to `window`; the result of the grab is not
    // checked.
    XGrabKeyboard(dpy, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(dpy, False);
}

void TestWindows::ungrab_keyboard() {
    auto* dpy = static_cast<Display*>(dpy_);
    if (!dpy) return;
    XUngrabKeyboard(dpy, CurrentTime);
    XSync(dpy, False);
}

}  // namespace kivro::test
