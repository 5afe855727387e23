// SPDX-License-Identifier: GPL-3.0-or-later
// The device's end of a real pseudo-terminal, with the program's tty module
// on the PC's end.
#include <gtest/gtest.h>
#include <poll.h>

#include "platform/posix/tty_port.h"
#include "sim/pty_link.h"

namespace kivro::test {
namespace {

using platform::posix::TtyPort;

// Waits (generously) for one byte on the PC's end.
bool pc_read(TtyPort& pc, std::uint8_t& b) {
    for (int i = 0; i < 100; ++i) {
        if (pc.read_byte(b)) return true;
        pollfd p{pc.fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    return false;
}

struct PtyLinkTest : ::testing::Test {
    std::string error;
    std::unique_ptr<sim::PtyLink> link = sim::PtyLink::create(&error);
    TtyPort pc;
    void SetUp() override {
        ASSERT_TRUE(link) << error;
        ASSERT_EQ(pc.open(link->slave_path(), "115200,N,8,1"), 0) << pc.last_error_text();
    }
};

TEST_F(PtyLinkTest, EveryByteValuePassesUnchangedBothWays) {
    for (int v = 0; v < 256; ++v) pc.write_byte(static_cast<std::uint8_t>(v));
    ASSERT_TRUE(pc.drain_output(5000));
    for (int v = 0; v < 256; ++v) {
        std::uint8_t b = 0;
        ASSERT_TRUE(link->read_byte(b, 5000)) << v;
        EXPECT_EQ(b, v);
    }
    for (int v = 255; v >= 0; --v) link->write_byte(static_cast<std::uint8_t>(v));
    for (int v = 255; v >= 0; --v) {
        std::uint8_t b = 0;
        ASSERT_TRUE(pc_read(pc, b)) << v;
        EXPECT_EQ(b, v);
    }
    std::uint8_t b;
    EXPECT_FALSE(link->read_byte(b, 0));
    EXPECT_FALSE(link->read_byte(b, 20));
}

TEST_F(PtyLinkTest, DiscardDropsWhatThePcSent) {
    pc.write_byte(1);
    pc.write_byte(2);
    ASSERT_TRUE(pc.drain_output(5000));
    std::uint8_t b = 0;
    ASSERT_TRUE(link->read_byte(b, 5000));  // 1 is buffered on our side, 2 may still be in the driver
    ::poll(nullptr, 0, 20);
    link->discard_input();
    EXPECT_FALSE(link->read_byte(b, 20));
    pc.write_byte(3);
    ASSERT_TRUE(link->read_byte(b, 5000));
    EXPECT_EQ(b, 3);
}

// The PC may close and reopen its end at any time (a port change, a restart of
// the program); the device's end goes on working.
TEST_F(PtyLinkTest, ThePcClosingItsEndIsNoDataNotAnError) {
    pc.close();
    std::uint8_t b;
    EXPECT_FALSE(link->read_byte(b, 30));
    link->write_byte(7);  // nobody listens; the PC's open drops it
    ASSERT_EQ(pc.open(link->slave_path(), "9600,N,8,1"), 0) << pc.last_error_text();
    pc.write_byte(42);
    ASSERT_TRUE(link->read_byte(b, 5000));
    EXPECT_EQ(b, 42);
    link->write_byte(43);
    ASSERT_TRUE(pc_read(pc, b));
    EXPECT_EQ(b, 43);
}

TEST_F(PtyLinkTest, NoModemLines) {
    EXPECT_FALSE(link->has_modem_lines());
    EXPECT_FALSE(pc.has_modem_lines());
    const bool before = link->pc_rts();
    pc.set_rts(!before);
    EXPECT_EQ(link->pc_rts(), before);
    EXPECT_FALSE(link->wait_pc_rts_change(before, 20));
}

}  // namespace
}  // namespace kivro::test
