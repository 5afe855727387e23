// SPDX-License-Identifier: GPL-3.0-or-later
// The helper thread that waits in the driver for a line change: it wakes the
// event processing once per change, ends when asked even while it blocks in
// the driver, and reports a driver that has no such wait.
#include "platform/posix/line_change_waiter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "fake_serial_driver.h"

namespace kivro::platform::posix {
namespace {

using test::FakeSerialDriver;

bool readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1;
}

TEST(LineChangeWaiter, WakesOncePerChangeAndNeverWithoutOne) {
    FakeSerialDriver driver;
    LineChangeWaiter waiter(driver, 0, TIOCM_CTS);
    ASSERT_TRUE(waiter.start());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(readable(waiter.wake_fd(), 20));
        driver.toggle_cts();
        ASSERT_TRUE(readable(waiter.wake_fd(), 5000)) << "change " << i;
        waiter.take_wakes();
        EXPECT_EQ(waiter.changes(), static_cast<unsigned long>(i));
    }
    EXPECT_EQ(waiter.failure(), 0);
}

TEST(LineChangeWaiter, StopEndsAThreadThatBlocksInTheDriver) {
    FakeSerialDriver driver;
    for (int round = 0; round < 20; ++round) {
        LineChangeWaiter waiter(driver, 0, TIOCM_CTS);
        ASSERT_TRUE(waiter.start());
        // At once (perhaps before the thread is in the wait) and after it is in.
        if (round % 2) {
            ASSERT_FALSE(readable(waiter.wake_fd(), 10));
        }
        waiter.stop();
        EXPECT_EQ(waiter.changes(), 0u);
    }
    // Started again after stopping, it works as before.
    LineChangeWaiter waiter(driver, 0, TIOCM_CTS);
    ASSERT_TRUE(waiter.start());
    waiter.stop();
    ASSERT_TRUE(waiter.start());
    driver.toggle_cts();
    EXPECT_TRUE(readable(waiter.wake_fd(), 5000));
}

TEST(LineChangeWaiter, DriverWithoutTheWaitIsReported) {
    for (int err : {ENOTTY, EINVAL, EIO}) {
        SCOPED_TRACE(err);
        FakeSerialDriver driver;
        driver.refuse_wait = err;
        LineChangeWaiter waiter(driver, 0, TIOCM_CTS);
        ASSERT_TRUE(waiter.start());
        ASSERT_TRUE(readable(waiter.wake_fd(), 5000));
        EXPECT_EQ(waiter.failure(), err);
        EXPECT_EQ(driver.waits, 1);
        waiter.stop();
    }
}

}  // namespace
}  // namespace kivro::platform::posix
