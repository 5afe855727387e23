// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/byte_line.h"
#include "link/protocol.h"
#include "sim/fake_world.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;
using Time = platform::EventPump::Time;

// Event processing on a virtual clock in which nothing ever happens: every
// wait sleeps straight to its deadline. It records the deadlines, so a test
// sees each wake-up a wait asks for; a wait without one would sleep forever.
struct SleepingPump : platform::EventPump {
    Time t{};
    std::vector<std::chrono::milliseconds> wakeups;  // since the start
    void do_events() override {}
    void wait_events() override { ADD_FAILURE() << "a wait without a deadline"; }
    void wait_events_until(Time deadline) override {
        if (deadline > t) t = deadline;
        wakeups.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - Time{}));
    }
    Time now() const override { return t; }
};

// The time of day on the pump's clock, starting at noon.
struct PumpClock : platform::Clock {
    const SleepingPump& pump;
    explicit PumpClock(const SleepingPump& p) : pump(p) {}
    double seconds_since_midnight() const override {
        return 43200.0 + std::chrono::duration<double>(pump.t - Time{}).count();
    }
};

struct LinkClockFixture : ::testing::Test {
    SleepingPump pump;
    PumpClock clock{pump};
    link::LinkClock link_clock{pump, clock};
};

TEST_F(LinkClockFixture, ClockCounts55UnitsForEveryWhole50Milliseconds) {
    const struct {
        std::chrono::milliseconds at;
        std::int64_t units;
    } cases[] = {{0ms, 0}, {49ms, 0}, {50ms, 55}, {99ms, 55}, {100ms, 110}, {950ms, 1045}, {36s, 39600}};
    for (const auto& c : cases) {
        pump.t = Time{} + c.at;
        EXPECT_EQ(link_clock.tick_clock(), c.units) << c.at.count() << " ms";
    }
    // Reset, the count starts again from that moment.
    pump.t = Time{} + 130ms;
    link_clock.reset_clock();
    EXPECT_EQ(link_clock.tick_clock(), 0);
    pump.t = Time{} + 179ms;
    EXPECT_EQ(link_clock.tick_clock(), 0);
    pump.t = Time{} + 180ms;
    EXPECT_EQ(link_clock.tick_clock(), 55);
}

// A limit of N units expires once the clock exceeds its start value by more
// than N: the wait sleeps until exactly that whole tick and wakes once.
TEST_F(LinkClockFixture, WaitSleepsUntilTheClockPassesTheLimit) {
    const struct {
        std::int64_t units;
        std::chrono::milliseconds wakes_at;
    } cases[] = {{-1, 0ms}, {0, 50ms}, {54, 50ms}, {55, 100ms}, {1000, 950ms}, {2000, 1850ms}, {40000, 36400ms}};
    for (const auto& c : cases) {
        pump.t = Time{};
        pump.wakeups.clear();
        link_clock.wait_past(c.units);
        EXPECT_EQ(pump.wakeups, std::vector{c.wakes_at}) << c.units << " units";
        EXPECT_GT(link_clock.tick_clock(), c.units);
    }
}

// A time limit ends on the tick at which it has passed in full, counted from
// the tick in which the wait began; one between two ticks on the later one.
TEST_F(LinkClockFixture, TimeLimitsEndOnTheirTick) {
    const struct {
        link::TimeLimit limit;
        std::chrono::milliseconds begun, wakes_at;
    } cases[] = {{950ms, 0ms, 950ms}, {950ms, 130ms, 1050ms}, {951ms, 0ms, 1000ms},
                 {1ms, 49ms, 50ms},   {0ms, 30ms, 30ms},      {link::timeout::kReorganised, 0ms, 436400ms}};
    for (const auto& c : cases) {
        pump.t = Time{} + c.begun;
        pump.wakeups.clear();
        link_clock.wait_past(link_clock.tick_clock() + link::LinkClock::units_of(c.limit));
        EXPECT_EQ(pump.wakeups, std::vector{c.wakes_at}) << c.limit.count() << " ms from " << c.begun.count();
    }
}

// The device counts its limits on the same clock, most as t for 2 × t units:
// each named limit ends on the tick where the device's count ends.
TEST_F(LinkClockFixture, NamedLimitsEndWhereTheDevicesCountsEnd) {
    namespace timeout = link::timeout;
    const struct {
        link::TimeLimit limit;
        std::int64_t device_units;
    } cases[] = {{timeout::kBlockOut, 2 * 500},
                 {timeout::kAck, 2 * 500},
                 {timeout::kIdle, 2 * 2000},
                 {timeout::kLongWait, 2 * 20000},
                 {timeout::kCommandDone, 2 * 1000},
                 {timeout::kSpeechTaken, 2 * 1000},
                 {timeout::kSpeechSpoken, 2 * 20000},
                 {timeout::kDocumentBlock, 2 * 1000},
                 {timeout::kMemoryReport, 2 * 1000},
                 {timeout::kDocumentReply, 2 * 5000},
                 {timeout::kReorganised, 2 * 240000},
                 {timeout::kHandshakeReady, 2 * 1000},
                 {timeout::kHandshakeReadyOut, 2 * 1500},
                 {timeout::kHandshakeEcho, 1000}};
    for (const auto& c : cases) {
        for (std::int64_t start : {0, 55, 39600}) {
            EXPECT_EQ(link_clock.moment_past(start + link::LinkClock::units_of(c.limit)),
                      link_clock.moment_past(start + c.device_units))
                << c.limit.count() << " ms";
        }
    }
}

TEST_F(LinkClockFixture, WaitSecondsWakesOnceJustPastItsEnd) {
    link_clock.wait_seconds(0.3);
    ASSERT_EQ(pump.wakeups.size(), 1u);
    EXPECT_GT(pump.wakeups[0], 300ms);
    EXPECT_LE(pump.wakeups[0], 302ms);
}

// The link's waits for a byte sleep until their limit: nothing wakes them in
// between, however long the limit.
TEST_F(LinkClockFixture, ByteWaitsWakeOnlyAtTheirLimit) {
    sim::FakeWorld world;  // only its port: the device never runs
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    link::StopRequest stop;
    link::ByteLine line{world.pc_port(), link_clock, stop};

    EXPECT_EQ(line.get_byte(2000), 0);
    EXPECT_TRUE(line.rx_timed_out());
    EXPECT_EQ(pump.wakeups, std::vector{1850ms});

    // A block being sent: one limit for all its bytes, counted from its start.
    pump.wakeups.clear();
    std::uint8_t b = 0;
    const std::int64_t start = line.now();  // 2035 units: 37 ticks
    EXPECT_EQ(line.await_byte(start, 1000, b), link::ByteLine::Wait::TimedOut);
    EXPECT_EQ(pump.wakeups, std::vector{1850ms + 950ms});
}

}  // namespace
}  // namespace kivro::test
