// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private Wayland compositor (sway on its headless backend) and a terminal
// of another program in it, for tests that type into a real window there.
// sway will not run as root: under root it runs as the user "nobody", with a
// runtime folder of its own that the test (root) can still reach.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kivro::test {

class HeadlessSway {
public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    // Empty on success, else why sway did not come up (starts with "no sway"
    // when it is not installed).
    std::string start();
    // The compositor's socket, an absolute path: clients take it as WAYLAND_DISPLAY.
    const std::string& socket() const { return socket_; }
    const std::string& runtime_dir() const { return runtime_; }
    // What a client of this compositor needs in its environment.
    std::vector<std::string> client_env() const;
    // Whether the window with `app_id` has the keyboard focus.
    bool has_focus(const std::string& app_id) const;
    // Gives the focus to the window with `app_id` and waits until sway says so.
    bool focus(const std::string& app_id, std::chrono::milliseconds timeout) const;
    // Waits until a window with `app_id` is there.
    bool wait_for_window(const std::string& app_id, std::chrono::milliseconds timeout) const;
    // sway's own messages, for a failure report.
    std::string log() const;

private:
    // A command through sway's IPC socket; false when it failed (no window
    // matched its criteria).
    bool command(const std::string& text) const;

    pid_t pid_ = -1;
    std::string dir_, runtime_, socket_, ipc_;
};

// foot running `cat` in raw mode into a file: every key's bytes land there as
// the terminal sends them (Enter a CR, Backspace DEL, a cursor key its escape
// sequence).
class FootTarget {
public:
    ~FootTarget();
    // Empty on success, else why (starts with "no foot" when not installed).
    std::string start(const HeadlessSway& sway, const std::string& app_id, const std::string& out_file);
    // The file's content once it ends with `end`, or what it holds after `timeout`.
    std::string wait_for_end(const std::string& end, std::chrono::milliseconds timeout) const;

private:
    pid_t pid_ = -1;
    std::string out_;
};

}  // namespace kivro::test
