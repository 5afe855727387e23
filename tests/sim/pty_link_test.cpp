// SPDX-License-Identifier: GPL-3.0-or-later
// The device's end of a real pseudo-terminal, with the program's tty module
// on the PC's end.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/posix/tty_port.h"
#include "sim/pty_link.h"
#include "sim/signal_deadline_timer.h"

namespace kivro::test {
namespace {

using platform::posix::TtyPort;
using namespace std::chrono_literals;

// Waits (generously) for one byte on the PC's end.
bool pc_read(TtyPort& pc, std::uint8_t& b) {
    for (int i = 0; i < 100; ++i) {
        if (pc.read_byte(b)) return true;
        pollfd p{pc.fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
    }
    return false;
}

// A wait for a byte in a thread of its own, as the device waits in the round
// trips; `meanwhile` runs in the test's thread during the wait. A wait that has
// not ended after 10 s, far beyond the limits used here, counts as stuck and is
// freed with a byte from the PC.
struct ThreadWait {
    bool ended = false;
    bool got = false;
    std::uint8_t byte = 0;
};
ThreadWait wait_in_thread(sim::PtyLink& link, TtyPort& pc, int limit_ms, const std::function<void()>& meanwhile = {}) {
    ThreadWait w;
    std::promise<void> done;
    std::thread waiter([&] {
        w.got = link.read_byte(w.byte, limit_ms);
        done.set_value();
    });
    if (meanwhile) meanwhile();
    w.ended = done.get_future().wait_for(10s) == std::future_status::ready;
    if (!w.ended) pc.write_byte(0);
    waiter.join();
    return w;
}

struct PtyLinkTest : ::testing::Test {
    std::string error;
    std::unique_ptr<sim::PtyLink> link = sim::PtyLink::create(&error);
    TtyPort pc;
    void SetUp() override {
        ASSERT_TRUE(link) << error;
        ASSERT_EQ(pc.open(link->slave_path(), "115200,N,8,1"), platform::PortOpen::Ok) << pc.last_error_text();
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
    link->discard_input();  // nothing there: it must not wait for something
}

// Each wait ends at its own limit, whichever thread waits: the link is made in
// one thread and used in others, one after the other. The first wait leaves a
// far later deadline behind.
TEST_F(PtyLinkTest, AWaitForNothingEndsAtItsLimitInAnyThread) {
    pc.write_byte(1);
    std::uint8_t b = 0;
    ASSERT_TRUE(link->read_byte(b, 60000));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(link->read_byte(b, 200));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    for (int round = 0; round < 2; ++round) {
        const ThreadWait w = wait_in_thread(*link, pc, 200);
        EXPECT_TRUE(w.ended) << round;
        EXPECT_FALSE(w.got) << round;
    }
}

TEST_F(PtyLinkTest, AByteSentDuringAWaitEndsIt) {
    const ThreadWait w = wait_in_thread(*link, pc, 60000, [&] {
        std::this_thread::sleep_for(100ms);
        pc.write_byte(9);
    });
    EXPECT_TRUE(w.ended);
    EXPECT_TRUE(w.got);
    EXPECT_EQ(w.byte, 9);
}

// A PC that holds its end open but reads nothing: once the buffer is full a
// byte waits about a second for room, then it is lost as on a cable. Writing
// stops at the first byte that waited that long.
TEST_F(PtyLinkTest, WritingToAPcThatDoesNotReadGivesUp) {
    std::promise<void> done;
    std::thread writer([&] {
        for (int i = 0; i < 1'000'000; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            link->write_byte(static_cast<std::uint8_t>(i));
            if (std::chrono::steady_clock::now() - t0 > 500ms) break;
        }
        done.set_value();
    });
    const bool ended = done.get_future().wait_for(60s) == std::future_status::ready;
    EXPECT_TRUE(ended) << "a write waits for room without end";
    for (std::uint8_t b; !ended && pc_read(pc, b);) {
    }
    writer.join();
}

// The deadline's signal may come after the wait looked at the clock and before
// its read began (a deadline just ahead): the read must not wait for another.
// A deadline already passed makes the timer go off as it is set, before the read.
TEST(SignalDeadlineTimer, ASignalBeforeTheReadBeganEndsItAtOnce) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    std::promise<void> done;
    std::thread waiter([&] {
        sim::SignalDeadlineTimer alarm;
        const auto now = std::chrono::steady_clock::now();
        alarm.arm_by(now - 1ms, now);
        char c;
        const ssize_t n = alarm.read(p[0], &c, 1);
        const int err = errno;
        EXPECT_EQ(n, -1);
        EXPECT_EQ(err, EINTR);
        done.set_value();
    });
    // Stuck: freed by a byte, after far longer than any deadline here.
    if (done.get_future().wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited past its deadline";
        ASSERT_EQ(::write(p[1], "x", 1), 1);
    }
    waiter.join();
    ::close(p[0]);
    ::close(p[1]);
}

// The PC may close and reopen its end at any time (a port change, a restart of
// the program); the device's end goes on working.
TEST_F(PtyLinkTest, ThePcClosingItsEndIsNoDataNotAnError) {
    pc.close();
    std::uint8_t b;
    EXPECT_FALSE(link->read_byte(b, 30));
    link->write_byte(7);  // nobody listens; the PC's open drops it
    ASSERT_EQ(pc.open(link->slave_path(), "9600,N,8,1"), platform::PortOpen::Ok) << pc.last_error_text();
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
