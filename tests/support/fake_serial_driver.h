// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial driver played by the test, for a port opened on a pseudo-terminal:
// it has a low-latency flag, modem lines whose CTS the test sets as the device
// would, and a wait for a line change that blocks until the test changes a
// line (or a signal ends it, as the kernel's does). Each call can be refused
// with an errno of the test's choice.
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/posix/serial_driver.h"

namespace kivro::platform::test {

class FakeSerialDriver : public posix::SerialDriver {
public:
    FakeSerialDriver() {
        if (::pipe2(change_, O_CLOEXEC | O_NONBLOCK) != 0) change_[0] = change_[1] = -1;
    }
    ~FakeSerialDriver() override {
        for (int fd : change_)
            if (fd >= 0) ::close(fd);
    }

    // The driver's answers; 0 means it does what is asked.
    std::atomic<int> refuse_get_flags{0}, refuse_set_flags{0}, refuse_lines{0}, refuse_wait{0};
    std::atomic<int> flags{ASYNC_SKIP_TEST};  // what the driver holds
    std::atomic<int> set_flags_calls{0};
    std::atomic<int> line_reads{0};  // get_lines calls
    std::atomic<int> waits{0};       // wait_line_change calls

    // The device toggles CTS: the line changes and a waiting caller wakes.
    void toggle_cts() {
        lines_ ^= TIOCM_CTS;
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(change_[1], &c, 1);
    }
    bool cts() const { return (lines_ & TIOCM_CTS) != 0; }

    int get_flags(int, int& f) override {
        if (refuse_get_flags) return refuse_get_flags;
        f = flags;
        return 0;
    }
    int set_flags(int, int f) override {
        ++set_flags_calls;
        if (refuse_set_flags) return refuse_set_flags;
        flags = f;
        return 0;
    }
    int get_lines(int, int& l) override {
        ++line_reads;
        if (refuse_lines) return refuse_lines;
        l = lines_;
        return 0;
    }
    int change_lines(int, int bits, bool on) override {
        if (refuse_lines) return refuse_lines;
        lines_ = on ? (lines_ | bits) : (lines_ & ~bits);
        return 0;
    }
    int wait_line_change(int, int) override {
        ++waits;
        if (refuse_wait) return refuse_wait;
        for (;;) {
            char c;
            if (::read(change_[0], &c, 1) == 1) return 0;
            pollfd p{change_[0], POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno == EINTR) return EINTR;
        }
    }

private:
    std::atomic<int> lines_{TIOCM_DSR};
    int change_[2] = {-1, -1};
};

}  // namespace kivro::platform::test
