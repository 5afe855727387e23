// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waits for a change of the modem lines on a thread of its own, so that the
// program's one thread can sleep in its event processing instead of looking at
// the line every millisecond. The thread does nothing else: it blocks in the
// driver's wait for a change and, each time that wait ends, makes wake_fd()
// readable. The event processing watches that descriptor and reads the line
// itself; no other state is shared.
//
// Ending the thread: the driver's wait returns on a change or a hang-up only,
// not when another thread closes the descriptor. stop() therefore sets a flag
// and sends the thread a signal (SIGURG, whose handler does nothing and does
// not restart the call) again and again until the thread has left; each signal
// that finds the thread in the wait ends the wait with EINTR, and the thread
// then sees the flag. A signal that came just before the thread entered the
// wait is followed by another one a few milliseconds later. Only the waiting
// thread leaves SIGURG unblocked.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/posix/serial_driver.h"

namespace kivro::platform::posix {

class LineChangeWaiter {
public:
    // Waits for the lines in `mask` (TIOCM_CTS...) of the device open on `fd`.
    LineChangeWaiter(SerialDriver& driver, int fd, int mask);
    ~LineChangeWaiter();
    LineChangeWaiter(const LineChangeWaiter&) = delete;
    LineChangeWaiter& operator=(const LineChangeWaiter&) = delete;

    // Starts the thread; false when no thread or descriptor could be had.
    bool start();
    // Ends the thread and waits for it. Call it before closing `fd`.
    void stop();

    // Readable after each change, and once more when the driver's wait failed.
    int wake_fd() const { return wake_fd_; }
    // Empties wake_fd().
    void take_wakes();
    // 0 while the driver's wait works; else the errno that ended the thread
    // (ENOTTY or EINVAL: the driver has no such wait; EIO: the device is gone).
    int failure() const { return failure_.load(); }
    // How often the wait ended with a change.
    unsigned long changes() const { return changes_.load(); }

private:
    void run();
    void wake();

    SerialDriver& driver_;
    const int fd_;
    const int mask_;
    int wake_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> failure_{0};
    std::atomic<unsigned long> changes_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool finished_ = false;
};

}  // namespace kivro::platform::posix
