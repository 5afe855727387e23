// SPDX-License-Identifier: GPL-3.0-or-later
// The link's waits for a byte the device answers at once: taken with the
// port's brief wait, while the window's events still run every few
// milliseconds and every time limit still ends on its moment.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "link/byte_line.h"
#include "link/link_clock.h"
#include "link/stop_request.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;
using Time = platform::EventPump::Time;

// A device on a virtual clock that sends the bytes in `coming`, each 100 µs
// after the PC starts to wait for it, whether the PC waits briefly at the port
// or in the event processing. With nothing coming, a brief wait gives up after
// its 100 ms and an event wait sleeps until its deadline.
struct AnsweringDevice : platform::SerialPort, platform::EventPump, platform::Clock {
    static constexpr auto kAnswer = 100us;
    Time t{};
    std::deque<std::uint8_t> coming, received;
    std::function<void()> on_event;
    int brief_waits = 0;
    std::vector<Time> event_runs;

    void answer() {
        t += kAnswer;
        received.push_back(coming.front());
        coming.pop_front();
    }

    bool wait_briefly_for_bytes() override {
        ++brief_waits;
        if (coming.empty()) {
            t += platform::kBriefWait;
            return false;
        }
        answer();
        return true;
    }
    void do_events() override { event_runs.push_back(t); }
    void wait_events() override { ADD_FAILURE() << "a wait without a deadline"; }
    void wait_events_until(Time deadline) override {
        if (coming.empty()) {
            if (deadline > t) t = deadline;
        } else {
            answer();
            if (on_event) on_event();
        }
        event_runs.push_back(t);
    }
    Time now() const override { return t; }
    double seconds_since_midnight() const override {
        return 43200.0 + std::chrono::duration<double>(t - Time{}).count();
    }

    void set_port_number(int) override {}
    int port_number() const override { return 1; }
    void set_settings(std::string_view) override {}
    platform::PortOpen open() override { return platform::PortOpen::Ok; }
    void close() override {}
    bool is_open() const override { return true; }
    std::string last_error_text() const override { return {}; }
    void write_byte(std::uint8_t) override {}
    bool read_byte(std::uint8_t& b) override {
        if (received.empty()) return false;
        b = received.front();
        received.pop_front();
        return true;
    }
    void discard_input() override { received.clear(); }
    bool rts() const override { return false; }
    void set_rts(bool) override {}
    bool cts() const override { return false; }
    void set_cts_watch(bool) override {}
    void set_event_handler(std::function<void()> h) override { on_event = std::move(h); }
};

struct BriefWaitFixture : ::testing::Test {
    AnsweringDevice device;
    link::LinkClock link_clock{device, device};
    link::StopRequest stop;
    link::ByteLine line{device, link_clock, stop};
};

TEST_F(BriefWaitFixture, AnswersComeStraightOffTheLineWhileTheEventsStillRunEveryFewMilliseconds) {
    const int n = 3000;
    for (int i = 0; i < n; ++i) device.coming.push_back(static_cast<std::uint8_t>(i * 7));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(line.get_byte(2000), static_cast<std::uint8_t>(i * 7)) << "byte " << i;
        ASSERT_FALSE(line.rx_timed_out());
    }
    // One event wait every 5 ms of 100 µs answers: 1 in 50.
    EXPECT_GE(device.brief_waits, n - n / 40);
    Time before{};
    for (Time run : device.event_runs) {
        EXPECT_LE(run - before, link::ByteLine::kEventsEvery + AnsweringDevice::kAnswer);
        before = run;
    }
    EXPECT_LE(device.t - before, link::ByteLine::kEventsEvery + AnsweringDevice::kAnswer);
}

// With nothing coming, a brief wait is only made with time to spare: the
// limit still ends exactly on its moment, as the event wait alone would end it.
TEST(BriefWait, SilentDeviceTimesOutOnTheMomentOfTheLimit) {
    const struct {
        std::int64_t units;
        bool brief_wait;
    } cases[] = {{0, false}, {54, false}, {109, false}, {164, false}, {165, true}, {2000, true}};
    for (const auto& c : cases) {
        for (bool block : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.units << (block ? " units, a block being sent" : " units"));
            AnsweringDevice device;
            device.t = Time{} + 1h;
            link::LinkClock link_clock{device, device};  // its events ran just now
            link::StopRequest stop;
            link::ByteLine line{device, link_clock, stop};
            if (block) {
                std::uint8_t b;
                EXPECT_EQ(line.await_byte(line.now(), c.units, b), link::ByteLine::Wait::TimedOut);
            } else {
                EXPECT_EQ(line.get_byte(c.units), 0);
                EXPECT_TRUE(line.rx_timed_out());
            }
            EXPECT_EQ(device.t, link_clock.moment_past(c.units));
            EXPECT_EQ(device.brief_waits, c.brief_wait ? 1 : 0);
        }
    }
}

// A brief wait that found nothing costs a wake-up: a device that stays silent
// (a port without one, a device speaking) is waited for in the event loop
// alone, until it sends again.
TEST_F(BriefWaitFixture, AfterABriefWaitFoundNothingTheLineWaitsInTheEventLoopUntilTheDeviceSends) {
    for (int attempt = 0; attempt < 5; ++attempt) EXPECT_EQ(line.get_byte(1000), 0);
    EXPECT_EQ(device.brief_waits, 1);

    device.coming = {1, 2, 3};
    device.brief_waits = 0;
    for (std::uint8_t want : {1, 2, 3}) EXPECT_EQ(line.get_byte(1000), want);
    EXPECT_EQ(device.brief_waits, 2);  // the first came through the event loop
}

}  // namespace
}  // namespace kivro::test
