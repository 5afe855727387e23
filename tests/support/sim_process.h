// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kivro-sim program as a child process: its script in a file, its
// standard output read line by line by the PollPump (so the core and the
// reading share one thread), its standard error in a file.
#include <sys/types.h>

#include <string>
#include <vector>

#include "sim/poll_pump.h"

namespace kivro::test {

class SimProcess : public sim::PollSource {
public:
    SimProcess(sim::PollPump& pump, const std::string& script, std::vector<std::string> extra_args = {});
    ~SimProcess() override;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& dir() const { return dir_; }
    // Lets the pump run until the first line ("pty: /dev/pts/N") arrived or the
    // program ended; the path, or empty.
    std::string wait_for_pty(int max_ticks);
    // The program closed its output: it has ended.
    bool output_closed() const { return fd_ < 0; }
    // Waits for the program's end: its exit code, or -1 (killed, not started).
    int wait();

    const std::vector<std::string>& lines() const { return lines_; }
    std::string stderr_text() const;

    // PollSource
    int poll_fd() const override { return fd_; }
    short poll_events() const override;
    bool on_ready(short revents) override;

private:
    sim::PollPump& pump_;
    std::string dir_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    int exit_code_ = -1;
};

}  // namespace kivro::test
