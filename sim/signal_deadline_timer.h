// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The time limit of a blocking read() or write(), as a signal to the thread
// that waits.
//
// The device answers each byte of the PC at once, so its wait for a byte is a
// single blocking read(): one system call a wait instead of poll() and read().
// A POSIX timer sends the waiting thread a signal at the deadline; its handler
// does nothing and is installed without SA_RESTART, so the call returns with
// EINTR. The signal only ever cuts a wait short.
//
// The timer is set lazily (platform/posix/lazy_deadline.h): in a steady
// exchange no timer call is made per byte. Should an earlier deadline go off
// during a wait, the call returns early and the caller looks at the clock and
// waits again. The signal may therefore come after the last wait too: every
// blocking call of a thread that waits here must take EINTR or hold the signal
// (HoldDeadlineSignal below).
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/posix/lazy_deadline.h"

namespace kivro::sim {

class SignalDeadlineTimer {
public:
    using Time = std::chrono::steady_clock::time_point;

    SignalDeadlineTimer() = default;
    ~SignalDeadlineTimer();
    SignalDeadlineTimer(const SignalDeadlineTimer&) = delete;
    SignalDeadlineTimer& operator=(const SignalDeadlineTimer&) = delete;

    // The calling thread gets the signal at deadline or earlier. The first
    // call from a thread aims the timer at it; aborts the program when the
    // kernel gives no timer, as no time limit could then end a wait.
    void arm_by(Time deadline, Time now);

    // read(2) and write(2) on a blocking descriptor, cut short by the signal:
    // then -1 with errno EINTR, or EAGAIN when the signal came just before the
    // call began.
    ssize_t read(int fd, void* buf, std::size_t n);
    ssize_t write(int fd, const void* buf, std::size_t n);

private:
    void aim_at_this_thread();

    timer_t timer_{};
    bool created_ = false;
    std::uint64_t thread_ = 0;  // the serial number of the thread aimed at
    platform::posix::LazyDeadline lazy_;
};

// While it lives, the deadline signal waits for this thread: for a blocking
// call that must not be cut short, such as a write of stdio, which drops what
// an interrupted write had not written.
class HoldDeadlineSignal {
public:
    HoldDeadlineSignal();
    ~HoldDeadlineSignal();
    HoldDeadlineSignal(const HoldDeadlineSignal&) = delete;
    HoldDeadlineSignal& operator=(const HoldDeadlineSignal&) = delete;

private:
    sigset_t before_;
};

}  // namespace kivro::sim
