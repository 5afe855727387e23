// SPDX-License-Identifier: GPL-3.0-or-later
#include "soak_program.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "child_process.h"

namespace kivro::soak {

Program::Program(const std::string& program, const std::filesystem::path& work, const std::filesystem::path& folder,
                 const std::string& port) {
    // XDG_CONFIG_HOME points at this folder, so the program reads this kivro_link.ini instead of
    // the user's settings.
    const std::filesystem::path config = work / "config";
    std::filesystem::create_directories(config / "kivro_link");
    std::ofstream(config / "kivro_link" / "kivro_link.ini")
        << "[global]\ncom_num=1\nsw_hs=true\nswitch_binary=false\nswitch_ansi=true\nstartpath=" << folder.string()
        << "\n\n[ports]\nCOM1=" << port << "\n";
    const std::string out = (work / "kivrolink.out").string();
    // Stdout and stderr share one file, so their lines interleave in order.
    pid_ = test::start_child({program}, {.env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config.string(),
                                                 "KIVRO_STATUS_LOG=" + (work / "status.log").string()},
                                         .out_file = out,
                                         .err_file = out});
}

Program::~Program() { test::kill_child(pid_); }

// With WNOHANG, waitpid returns 0 only while the child still runs. Once it has exited, the call
// reaps it and running() gives false from then on.
bool Program::running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

std::int64_t Program::rss_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Only the VmRSS line counts; substr(6) skips the label before the number is read. A
        // missing status file or missing line gives -1.
        if (line.rfind("VmRSS:", 0) != 0) continue;
        std::int64_t kib = -1;
        std::istringstream(line.substr(6)) >> kib;
        return kib;
    }
    return -1;
}

int Program::open_files() const {
    std::error_code ec;
    int n = 0;
    // Every entry in /proc/<pid>/fd is one open descriptor. An error such as the process being
    // gone gives -1.
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++n;
    return ec ? -1 : n;
}

int Program::quit() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGINT);
    // pid_ is cleared only when an exit code arrived. On a timeout it keeps the pid, so the
    // destructor still kills the child.
    const int code = test::wait_for_exit(pid_, std::chrono::seconds(30));
    if (code >= 0) pid_ = -1;
    return code;
}

}  // namespace kivro::soak
