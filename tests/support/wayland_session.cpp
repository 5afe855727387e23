// SPDX-License-Identifier: GPL-3.0-or-later
#include "wayland_session.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.h"
#include "other_programs.h"
#include "text_files.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

}  // namespace

// The compositor is ended before its folder is removed, because that folder holds its runtime
// sockets, its config and its log.
HeadlessSway::~HeadlessSway() {
    end_child(pid_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string HeadlessSway::start() {
    const std::string sway = find_program("sway");
    // Every early return is a reason for the caller to show; only the final return gives the empty
    // string that means success.
    if (sway.empty()) return "no sway; scripts/install-deps.sh installs it";
    std::string tmpl = (fs::temp_directory_path() / "kivro-sway-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return "no temporary folder";
    dir_ = tmpl;
    ::chmod(dir_.c_str(), 0755);
    runtime_ = dir_ + "/run";
    fs::create_directory(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    const std::string config = dir_ + "/config";
    // No bar, no Xwayland: the compositor and the windows of the test only.
    std::ofstream(config) << "output HEADLESS-1 resolution 1024x768\nxwayland disable\n";
    ::chmod(config.c_str(), 0644);

    std::vector<std::string> argv{sway, "-c", config};
    // Under root, sway is started through setpriv as nobody with no supplementary groups; the
    // runtime folder is handed to nobody first so sway can create its sockets there.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        const std::string setpriv = find_program("setpriv");
        if (!nobody || setpriv.empty()) return "sway refuses root, and there is no user nobody or no setpriv";
        if (::chown(runtime_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return "cannot hand the runtime folder over";
        argv.insert(argv.begin(), {setpriv, "--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    // WAYLAND_DISPLAY and DISPLAY are emptied so sway does not attach to any session of the
    // caller; the headless backend, the software renderer and no input devices let it run with no
    // screen. Output and errors share one log file.
    pid_ = start_child(argv, {.env = {"XDG_RUNTIME_DIR=" + runtime_, "HOME=" + runtime_, "WLR_BACKENDS=headless",
                                      "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman", "WAYLAND_DISPLAY=",
                                      "DISPLAY=", "XDG_CURRENT_DESKTOP=sway"},
                              .out_file = dir_ + "/sway.log",
                              .err_file = dir_ + "/sway.log"});
    if (pid_ <= 0) return "sway did not start";
    // The runtime folder is polled for up to 20 s until both the Wayland socket (not its .lock
    // companion) and the IPC socket are there; when several names match, the last one seen wins.
    const bool up = wait_until(
        [&] {
            for (const auto& e : fs::directory_iterator(runtime_)) {
                const std::string name = e.path().filename().string();
                if (name.starts_with("wayland-") && !name.ends_with(".lock")) socket_ = e.path().string();
                if (name.starts_with("sway-ipc.")) ipc_ = e.path().string();
            }
            return !socket_.empty() && !ipc_.empty();
        },
        20s);
    if (!up) return "sway did not make its sockets:\n" + log();
    return {};
}

std::vector<std::string> HeadlessSway::client_env() const {
    // WAYLAND_DISPLAY carries the absolute socket path, and SWAYSOCK tells swaymsg and other IPC
    // clients where the IPC socket is.
    return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_, "SWAYSOCK=" + ipc_, "DISPLAY=",
            "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=sway"};
}

std::string HeadlessSway::log() const { return read_text(dir_ + "/sway.log"); }

bool HeadlessSway::command(const std::string& text) const {
    const std::string program = find_program("swaymsg");
    if (program.empty()) return false;
    // The output of swaymsg is thrown away; only its exit status counts, and 0 within 10 s means
    // sway accepted the command.
    const pid_t pid = start_child({program, "-s", ipc_, text}, {.out_file = "/dev/null", .err_file = "/dev/null"});
    return pid > 0 && wait_for_exit(pid, 10s) == 0;
}

bool HeadlessSway::has_focus(const std::string& app_id) const {
    // The command fails when no window matches.
    return command("[app_id=\"" + app_id + "\" con_id=__focused__] nop");
}

bool HeadlessSway::focus(const std::string& app_id, std::chrono::milliseconds timeout) const {
    // The result of this command is not checked; success comes only from polling has_focus until
    // the timeout.
    command("[app_id=\"" + app_id + "\"] focus");
    return wait_until([&] { return has_focus(app_id); }, timeout);
}

bool HeadlessSway::wait_for_window(const std::string& app_id, std::chrono::milliseconds timeout) const {
    // A nop with criteria fails while no window matches, so polling it waits until the window
    // exists.
    return wait_until([&] { return command("[app_id=\"" + app_id + "\"] nop"); }, timeout);
}

FootTarget::~FootTarget() { end_child(pid_); }

std::string FootTarget::start(const HeadlessSway& sway, const std::string& app_id, const std::string& out_file) {
    const std::string foot = find_program("foot");
    if (foot.empty()) return "no foot; scripts/install-deps.sh installs it";
    out_ = out_file;
    const std::string ready = out_file + ".ready";
    auto env = sway.client_env();
    // HOME is added to the client environment, pointing at sway's runtime folder.
    env.push_back("HOME=" + sway.runtime_dir());
    // The marker file says the terminal is in raw mode and cat reads.
    pid_ = start_child({foot, "--app-id=" + app_id, "--", "/bin/sh", "-c",
                        "stty raw -echo && : > '" + ready + "' && exec cat > '" + out_file + "'"},
                       {.env = env, .out_file = out_file + ".log", .err_file = out_file + ".log"});
    if (pid_ <= 0) return "foot did not start";
    // Startup waits in two stages: the marker (raw mode set, cat about to read) within 20 s, then
    // sway reporting the window within 10 s; only after both can typed keys reach cat.
    if (!wait_until([&] { return ::access(ready.c_str(), F_OK) == 0; }, 20s))
        return "foot did not come up:\n" + read_text(out_file + ".log");
    if (!sway.wait_for_window(app_id, 10s)) return "foot's window did not appear";
    return {};
}

std::string FootTarget::wait_for_end(const std::string& end, std::chrono::milliseconds timeout) const {
    // Uses the output file named in start, so start must have succeeded first.
    return wait_for_file_end(out_, end, timeout);
}

}  // namespace kivro::test
