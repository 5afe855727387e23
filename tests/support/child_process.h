// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Other programs as children of a test (the real kivrolink, kivro-sim): started
// with environment variables of their own, their output into files or a pipe,
// their input from a pipe if wanted. A child dies with the test, so that a test
// killed on a time-out leaves nothing behind.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kivro::test {

struct ChildOptions {
    // "NAME=value": replaces the test's own variable of that name.
    std::vector<std::string> env{};
    // Files that standard output and standard error are appended to (both may
    // be the same); empty: the test's own.
    std::string out_file{};
    std::string err_file{};
    // Standard output into a pipe instead; receives its reading end.
    int* out_pipe = nullptr;
    // Standard input from a pipe; receives its writing end.
    int* in_pipe = nullptr;
};

// The child's process id, or -1.
inline pid_t start_child(const std::vector<std::string>& args, const ChildOptions& o) {
    int out[2] = {-1, -1}, in[2] = {-1, -1};
    if (o.out_pipe && ::pipe2(out, O_CLOEXEC) != 0) return -1;
    if (o.in_pipe && ::pipe2(in, O_CLOEXEC) != 0) return -1;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(o.env.begin(), o.env.end(), [&](const std::string& v) { return name_of(v) == name_of(entry); }))
            environment.push_back(entry);
    }
    environment.insert(environment.end(), o.env.begin(), o.env.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        auto to_file = [](const std::string& path, int fd) {
            if (path.empty()) return;
            const int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (f >= 0) ::dup2(f, fd);
        };
        to_file(o.out_file, 1);
        to_file(o.err_file, 2);
        if (o.out_pipe) ::dup2(out[1], 1);
        if (o.in_pipe) ::dup2(in[0], 0);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (o.out_pipe) {
        ::close(out[1]);
        *o.out_pipe = out[0];
    }
    if (o.in_pipe) {
        ::close(in[0]);
        *o.in_pipe = in[1];
    }
    return pid;
}

// The exit status (128 + the signal for a killed child), or -1 when the
// child did not end within `limit`.
inline int wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

inline void kill_child(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Asks the child to end (SIGTERM), kills it when it has not within five
// seconds, and forgets it.
inline void end_child(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (wait_for_exit(pid, std::chrono::seconds(5)) < 0) kill_child(pid);
    pid = -1;
}

}  // namespace kivro::test
