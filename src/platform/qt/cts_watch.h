// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells the serial port when the CTS line of its open device has changed,
// while the link waits for that. A helper thread waits in the driver for the
// change (posix/line_change_waiter.h) and wakes the event processing through a
// descriptor; the line itself is read here, on the program's thread. Where the
// driver has no such wait, the line is read every millisecond instead.
//
// While watched, the line is also read every 200 ms: the driver's wait sees
// only changes after the helper thread has entered it, and a change in the
// moment between two of its waits would otherwise be seen only when the
// link's time limit ran out.
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/posix/line_change_waiter.h"
#include "platform/posix/tty_port.h"

namespace kivro::platform::qt {

class CtsWatch {
public:
    static constexpr int kGuardMs = 200;
    static constexpr int kPollMs = 1;

    explicit CtsWatch(std::function<void()> on_change);
    ~CtsWatch();
    CtsWatch(const CtsWatch&) = delete;
    CtsWatch& operator=(const CtsWatch&) = delete;

    // Watches the line of `tty` (open, with modem lines) from its present state.
    void start(posix::TtyPort& tty);
    // Stops watching; the helper thread goes on waiting for the next change.
    void stop();
    // The port closes: also ends the helper thread. Before the device is closed.
    void close();

    // True while a helper thread waits in the driver.
    bool waits_in_driver() const { return waiter_ != nullptr; }

private:
    void on_wake();
    void look();
    void end_waiter();

    std::function<void()> on_change_;
    posix::TtyPort* tty_ = nullptr;
    std::unique_ptr<posix::LineChangeWaiter> waiter_;
    QSocketNotifier notifier_{QSocketNotifier::Read};  // on the helper thread's wake descriptor
    bool driver_cannot_wait_ = false;
    QTimer timer_;
    bool watching_ = false;
    bool last_ = false;
};

}  // namespace kivro::platform::qt
