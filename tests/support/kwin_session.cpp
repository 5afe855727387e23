// SPDX-License-Identifier: GPL-3.0-or-later
#include "kwin_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "other_programs.h"
#include "text_files.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A program's standard output, or nullopt when it failed or hung.
std::optional<std::string> output_of(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out = -1;
    const pid_t pid = start_child(argv, {.env = env, .err_file = "/dev/null", .out_pipe = &out});
    if (pid <= 0) return std::nullopt;
    std::string text;
    char buf[4096];
    // The pipe is read to its end before waiting, so a child that writes more than the pipe holds
    // is not left blocked while we wait for it to exit.
    for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(out);
    // Any nonzero result from the wait, a failed exit or no exit within 10 seconds, gives nullopt,
    // and the child is killed.
    if (wait_for_exit(pid, 10s) != 0) {
        kill_child(pid);
        return std::nullopt;
    }
    return text;
}

// A string as a JavaScript literal.
std::string js_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Only quotes and backslashes are escaped: a"b becomes "a\"b", and other characters,
        // newlines among them, pass unchanged.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// KWin is ended before the bus it talks to; ec keeps a failed removal from throwing out of the
// destructor.
VirtualKwin::~VirtualKwin() {
    stop();
    end_child(bus_);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::string VirtualKwin::start(const std::string& layout, const std::vector<std::string>& trusted) {
    const std::string kwin = find_program("kwin_wayland");
    if (kwin.empty()) return "no kwin_wayland; scripts/install-deps.sh --test installs it";
    const std::string dbus = find_program("dbus-daemon");
    if (dbus.empty()) return "no dbus-daemon; scripts/install-deps.sh --test installs it";
    std::string tmpl = (fs::temp_directory_path() / "kivro-kwin-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable buffer; dir_ is set only
    // after success, so a failed start leaves the destructor nothing to remove.
    if (!::mkdtemp(tmpl.data())) return "no temporary folder";
    dir_ = tmpl;
    runtime_ = dir_ + "/run";
    for (const char* d : {"/run", "/config", "/data", "/data/applications", "/cache"}) fs::create_directory(dir_ + d);
    ::chmod(runtime_.c_str(), 0700);

    // The layout as KDE's settings keep it: KWin reads its keys through it,
    // and our program finds it there.
    std::ofstream(dir_ + "/config/kxkbrc") << "[Layout]\nLayoutList=" << layout << "\nUse=true\n";
    // Written before KWin starts, because KWin caches the desktop files it has read; each gets a
    // numbered name, and Exec is the trusted path exactly as given.
    for (std::size_t i = 0; i < trusted.size(); ++i)
        std::ofstream(dir_ + "/data/applications/kivro-trusted-" + std::to_string(i) + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=Trusted " << i << "\nNoDisplay=true\nExec=" << trusted[i]
            << "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";

    const std::string copy = dir_ + "/kwin_wayland";
    std::error_code ec;
    if (!fs::copy_file(kwin, copy, ec)) return "cannot copy " + kwin + ": " + ec.message();

    const std::string bus = dir_ + "/bus";
    bus_address_ = "unix:path=" + bus;
    // The daemon's output and errors share bus.log, which is returned when the bus socket file
    // does not appear within 10 seconds.
    bus_ = start_child({dbus, "--session", "--nofork", "--address=" + bus_address_},
                       {.out_file = dir_ + "/bus.log", .err_file = dir_ + "/bus.log"});
    if (bus_ <= 0 || !wait_until([&] { return fs::exists(bus); }, 10s))
        return "the session bus did not start:\n" + read_text(dir_ + "/bus.log");

    // WAYLAND_DISPLAY, DISPLAY and QT_QPA_PLATFORM are given empty values so the test's own
    // session settings do not carry over to KWin.
    kwin_ = start_child({copy, "--virtual", "--width", "1024", "--height", "768", "--no-lockscreen",
                         "--no-global-shortcuts", "--no-kactivities", "--socket", "kivro-kwin"},
                        {.env = {"XDG_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + dir_ + "/config",
                                 "XDG_DATA_HOME=" + dir_ + "/data", "XDG_CACHE_HOME=" + dir_ + "/cache",
                                 "DBUS_SESSION_BUS_ADDRESS=" + bus_address_, "WAYLAND_DISPLAY=", "DISPLAY=",
                                 "QT_QPA_PLATFORM=", "KWIN_COMPOSE=Q", "QT_QUICK_BACKEND=software",
                                 "LIBGL_ALWAYS_SOFTWARE=1"},
                         .out_file = dir_ + "/kwin.log",
                         .err_file = dir_ + "/kwin.log"});
    if (kwin_ <= 0) return "kwin_wayland did not start";
    // The name passed with --socket is created in XDG_RUNTIME_DIR, so the full path is runtime_
    // plus that name.
    socket_ = runtime_ + "/kivro-kwin";
    if (!wait_until([&] { return fs::exists(socket_); }, 20s)) return "KWin made no socket:\n" + log();
    // Its scripting answers once it has set up its session.
    if (!wait_until([&] { return active_window().has_value(); }, 20s)) return "KWin's scripting did not answer:\n" + log();
    return {};
}

void VirtualKwin::stop() { end_child(kwin_); }

std::vector<std::string> VirtualKwin::client_env() const {
    // The same config folder as KWin's lets clients read the kxkbrc layout; an empty
    // DBUS_SESSION_BUS_ADDRESS replaces any inherited value.
    return {"WAYLAND_DISPLAY=" + socket_,        "XDG_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + dir_ + "/config",
            "DISPLAY=",                          "XDG_SESSION_TYPE=wayland",    "XDG_CURRENT_DESKTOP=KDE",
            "DBUS_SESSION_BUS_ADDRESS="};
}

std::string VirtualKwin::log() const { return read_text(dir_ + "/kwin.log"); }

std::optional<std::vector<std::string>> VirtualKwin::script(const std::string& body) const {
    // Each script has a name of its own; what it prints lands in KWin's log.
    const std::string name = "kivro-" + std::to_string(++scripts_);
    const std::string file = dir_ + "/" + name + ".js";
    // Lines printed by say() appear in the log as "js: NAME text", which the prefix below matches;
    // the closing say("end") shows the script ran to its end.
    std::ofstream(file) << "function say(text) { print(" << js_string(name + " ") << " + text); }\n"
                        << body << "\nsay(\"end\");\n";
    const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus_address_};
    const auto call = [&](const std::string& method, const std::vector<std::string>& args) {
        std::vector<std::string> argv{find_program("dbus-send"), "--session",  "--print-reply",
                                      "--dest=org.kde.KWin",     "/Scripting", "org.kde.kwin.Scripting." + method};
        argv.insert(argv.end(), args.begin(), args.end());
        return output_of(argv, env).has_value();
    };
    if (!call("loadScript", {"string:" + file, "string:" + name}) || !call("start", {})) return std::nullopt;
    const std::string prefix = "js: " + name + " ";
    std::vector<std::string> said;
    // Each poll reparses the whole log and clears `said` first, so only the latest pass counts;
    // e.g. lines "js: kivro-3 here" and "js: kivro-3 end" give {"here"} once "end" is popped.
    const bool ended = wait_until(
        [&] {
            said.clear();
            for (const std::string& line : lines_of(log()))
                if (line.starts_with(prefix)) said.push_back(line.substr(prefix.size()));
            return !said.empty() && said.back() == "end";
        },
        10s);
    // Unloaded whether or not the script ended, so its name is freed in KWin.
    call("unloadScript", {"string:" + name});
    if (!ended) return std::nullopt;
    said.pop_back();
    return said;
}

std::optional<std::string> VirtualKwin::active_window() const {
    const auto said = script("say(workspace.activeClient ? workspace.activeClient.resourceClass : \"\");");
    // Exactly one said line is required; with no active client that line is the empty string.
    if (!said || said->size() != 1) return std::nullopt;
    return said->front();
}

bool VirtualKwin::focus(const std::string& app_id, std::chrono::milliseconds timeout) const {
    // On Wayland KWin's resource class is the window's app_id.
    script("for (const w of workspace.clientList())\n"
           "    if (w.resourceClass === " + js_string(app_id) + ") workspace.activeClient = w;");
    // The script's own result is not used; only active_window reporting app_id, polled until
    // timeout, counts as success.
    return wait_until([&] { return active_window() == app_id; }, timeout);
}

bool VirtualKwin::wait_for_window(const std::string& app_id, std::chrono::milliseconds timeout) const {
    return wait_until(
        [&] {
            // A fresh script runs on each poll; any "here" line means a window with that app_id
            // exists.
            const auto said = script("for (const w of workspace.clientList())\n"
                                     "    if (w.resourceClass === " + js_string(app_id) + ") say(\"here\");");
            return said && !said->empty();
        },
        timeout);
}

KeyRecorder::~KeyRecorder() { end_child(pid_); }

std::string KeyRecorder::start(const VirtualKwin& kwin, const std::string& app_id, const std::string& out_file) {
    out_ = out_file;
    auto env = kwin.client_env();
    // Forces Qt onto Wayland so the recorder connects to this compositor through client_env's
    // socket.
    env.push_back("QT_QPA_PLATFORM=wayland");
    pid_ = start_child({KIVRO_KEY_RECORDER_PATH, out_file, app_id},
                       {.env = env, .out_file = out_file + ".log", .err_file = out_file + ".log"});
    if (pid_ <= 0) return "kivro-key-recorder did not start";
    // The window must exist before focus() can find it, so the wait comes first.
    if (!kwin.wait_for_window(app_id, 20s)) return "the recorder's window did not appear:\n" + read_text(out_file + ".log");
    if (!kwin.focus(app_id, 10s)) return "the recorder's window did not get the focus";
    return {};
}

std::string KeyRecorder::wait_for_end(const std::string& end, std::chrono::milliseconds timeout) const {
    return wait_for_file_end(out_, end, timeout);
}

}  // namespace kivro::test
