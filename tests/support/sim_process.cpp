// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kivro::test {

// Each failure returns early with pid_ still -1, so started() is false; a folder already made is
// still removed by the destructor.
SimProcess::SimProcess(sim::PollPump& pump, const std::string& script, std::vector<std::string> extra_args)
    : pump_(pump) {
    char tmpl[] = "/tmp/kivro-e2e-XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    const std::string script_path = dir_ + "/script.kvs";
    std::ofstream(script_path) << script;

    int fds[2];
    // O_CLOEXEC keeps both ends out of the child except as its duplicated standard output; the
    // parent closes the write end after spawning, so the read end reaches end of file once the
    // child's output closes.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, (dir_ + "/stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args{KIVRO_SIM_EXE};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    args.push_back(script_path);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The argv pointers point into args, which lives until posix_spawn returns.
    const int r = ::posix_spawn(&pid_, KIVRO_SIM_EXE, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (r != 0) {
        pid_ = -1;
        ::close(fds[0]);
        return;
    }
    fd_ = fds[0];
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Registered only after the read end is non-blocking, so on_ready sees EAGAIN instead of
    // blocking the pump's thread.
    pump_.add(*this);
}

SimProcess::~SimProcess() {
    // Taken out of the pump before its descriptor is closed.
    pump_.remove(*this);
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
        // Still running after a failed test: stop it.
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

short SimProcess::poll_events() const { return fd_ >= 0 ? POLLIN : 0; }

// Bytes are gathered in partial_ and cut at each newline. E.g. reading "pty: /dev/pts/3\nver" adds
// one line and keeps "ver" until its newline arrives.
bool SimProcess::on_ready(short) {
    char buf[512];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n <= 0) {
        // End of output (or an error): the program is ending.
        if (!partial_.empty()) lines_.push_back(partial_);
        partial_.clear();
        // After end of file fd_ is -1, which makes output_closed() true and poll_events() return
        // 0.
        pump_.remove(*this);
        ::close(fd_);
        fd_ = -1;
        return true;
    }
    partial_.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
    return true;
}

// Each wait_events call may advance the pump's ticks; the loop ends on a first line, closed output
// or max_ticks ticks. Only the first line counts, and "pty: " is cut off its front.
std::string SimProcess::wait_for_pty(int max_ticks) {
    const auto t0 = pump_.ticks();
    while (lines_.empty() && !output_closed() && pump_.ticks() - t0 < static_cast<std::uint64_t>(max_ticks))
        pump_.wait_events();
    if (lines_.empty() || lines_[0].rfind("pty: ", 0) != 0) return {};
    return lines_[0].substr(5);
}

// pid_ is reset, so a later call returns the stored code; a child ended by a signal gives -1.
int SimProcess::wait() {
    if (pid_ <= 0) return exit_code_;
    int status = 0;
    if (::waitpid(pid_, &status, 0) == pid_) exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return exit_code_;
}

// Empty when the folder was never made or the child wrote nothing.
std::string SimProcess::stderr_text() const {
    std::ifstream in(dir_ + "/stderr.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kivro::test
