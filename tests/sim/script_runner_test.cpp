// SPDX-License-Identifier: GPL-3.0-or-later
// The script runner as the device, against the core's device session on the fake
// serial pair and the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "link_fixture.h"
#include "sim/script.h"
#include "speaking_host.h"

namespace kivro::test {
namespace {

// The PC side is the core's DeviceSession, reporting to a SpeakingHost over the fixture's channel.
// The device side runs the script through world.run_device. The host records connections, keys and
// status, so tests compare it with what the script did.
struct ScriptRunnerTest : LinkFixture {
    // host is declared before session because session is built with a reference to it, and members
    // are built in declaration order.
    SpeakingHost host{channel};
    core::DeviceSession session{channel, stop, world.pump(), host};

    sim::RunResult result;
    std::vector<std::string> spoken;  // as kivro-sim prints them

    ScriptRunnerTest() { opt.sw_hs = true; }

    // Runs `script` as the device; the PC's session ends when it has run out.
    void run(const std::string& script) {
        const auto table = sim::standard_commands();
        const auto parsed = sim::parse_script(script, table);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        // The device lambda formats each spoken item: numbers as "spricht Zahl: n", texts as
        // "spricht: text". Tests compare spoken as one ordered list.
        world.run_device([this, table, steps = parsed.steps](sim::DeviceLink& l) {
            sim::Device d(l);
            d.on_spoken = [this](const sim::Spoken& s) {
                spoken.push_back(s.kind == sim::Spoken::Kind::Number ? "spricht Zahl: " + std::to_string(s.number)
                                                                     : "spricht: " + s.text);
            };
            sim::ScriptContext ctx(d);
            result = sim::run_script(steps, table, ctx);
        });
        // session.run() returns only once quit_flag is set. Ending the PC's session when the
        // script finishes is what lets run() return.
        world.on_device_finished([this] { stop.quit_flag = true; });
        session.run();
    }
};

// "key 48 16" reaches the host as key 48 and is spoken back as the number 16. 0x44 arrives as key
// 68. chord thumb+k arrives as 80 with the number 16. The idle step outlasts the PC's limit, yet
// connected stays 1. The key after quit is never sent, so host.keys ends at 80.
TEST_F(ScriptRunnerTest, KeyCommandsAreAnsweredAndIdleKeepsTheLink) {
    run(R"(connect 5000
key 16
expect "Taste 16 gedrückt"
key 48 16
expect "Taste 48 gedrückt"
expect-number 16
idle 5000          # longer than the PC's idle limit: the ready blocks keep the link
key 0x44 17
expect "Taste 68 gedrückt"
expect-number 17
chord thumb+k      # dots 1 3 with the thumb key
expect "Taste 80 gedrückt"
expect-number 16
quit
key 1              # not reached
)");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(host.connected, 1);
    EXPECT_EQ(host.keys, (std::vector<int>{16, 48, 68, 80}));
    EXPECT_EQ(spoken, (std::vector<std::string>{"spricht: Taste 16 gedrückt", "spricht: Taste 48 gedrückt",
                                                "spricht Zahl: 16", "spricht: Taste 68 gedrückt",
                                                "spricht Zahl: 17", "spricht: Taste 80 gedrückt",
                                                "spricht Zahl: 16"}));
}

// After 5000 ms of silence the PC drops the link. The failing key 32 never reaches the host, and
// only the reconnect makes key 64 get through. That is why connected is 2 and keys holds only 16
// and 64.
TEST_F(ScriptRunnerTest, SilenceMakesThePcDropTheLinkAndConnectAgain) {
    run(R"(connect
key 16
silent 5000
fails key 32       # the PC is back in the handshake
reconnect 20000
key 64
expect "Taste 16 gedrückt"
expect "Taste 64 gedrückt"
)");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(host.connected, 2);
    EXPECT_EQ(host.keys, (std::vector<int>{16, 64}));
    EXPECT_TRUE(host.saw_status("PC wartet"));
}

// longwait lets the link survive a 20000 ms silence (connected stays 1). Afterwards the normal
// limit is back, so the next 5000 ms silence drops the link and the second key fails.
TEST_F(ScriptRunnerTest, LongWaitCarriesTheLinkOverOneLongPause) {
    run(R"(connect
longwait
silent 20000
key 16
silent 5000
fails key 16
)");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(host.connected, 1);
    EXPECT_EQ(host.keys, (std::vector<int>{16}));
}

TEST_F(ScriptRunnerTest, CorruptOrMissingBytesBreakTheLinkUntilTheNextHandshake) {
    // The fixture is reused across faults. Keys, the connection count and quit_flag are reset each
    // time, because a previous run ended by setting quit_flag.
    for (const char* fault : {"fault corrupt 20", "fault drop 5", "fault corrupt 67"}) {
        SCOPED_TRACE(fault);
        host.keys.clear();
        host.connected = 0;
        stop.quit_flag = false;
        run(std::string("connect\n") + fault + "\nfails key 16\nreconnect 20000\nkey 32\n");
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(host.keys, (std::vector<int>{32}));
        EXPECT_EQ(host.connected, 2);
    }
}

// The device answers the handshake with a wrong byte. This test opens the link itself through
// channel.connect_device, not through session, so it can check the refusal directly. It then pumps
// events until the device script has finished.
TEST_F(ScriptRunnerTest, WrongHandshakeAnswerFailsStepOne) {
    const auto table = sim::standard_commands();
    const auto parsed = sim::parse_script("fault handshake 166\nfails connect 3000\n", table);
    ASSERT_TRUE(parsed.ok());
    world.run_device([&](sim::DeviceLink& l) {
        sim::Device d(l);
        sim::ScriptContext ctx(d);
        result = sim::run_script(parsed.steps, table, ctx);
    });
    world.pump().do_events();  // the device listens before the PC opens
    EXPECT_EQ(channel.connect_device(), link::Connection::HandshakeRefused);
    while (!world.device_finished()) world.pump().wait_events();
    EXPECT_TRUE(result.ok) << result.message;
}

TEST_F(ScriptRunnerTest, FailedStepsNameTheirLine) {
    struct Case {
        const char* script;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"connect\nkey 16\nexpect \"Taste 17 gedrückt\"\n", 3,
         "line 3: expect: the device was to speak \"Taste 17 gedrückt\", but got \"Taste 16 gedrückt\""},
        {"connect\nkey 16 1\nexpect \"Taste 16 gedrückt\"\nexpect \"1\"\n", 4, "but got the number 1"},
        {"connect\nkey 16\nexpect \"Taste 16 gedrückt\"\nexpect-number 3\n", 4, "nothing more was spoken"},
        {"connect\n\nfails key 16\n", 3, "line 3: key: succeeded, but was to fail"},
        {"connect 2000\nsilent 5000\nkey 16\n", 3, "line 3: key: the PC did not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        stop.quit_flag = false;
        run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.line, c.line);
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
    }
    // Without a PC, connect gives up after its time.
    world.pc_port().close();
    // With the PC port closed no handshake can come. connect waits its full 3000 ms and fails with
    // an exact message.
    stop.quit_flag = false;
    run("connect 3000\n");
    EXPECT_EQ(result.message, "line 1: connect: no connection from the PC within 3000 ms");
}

// The session's own time limits, measured on the wire: a limit of t units
// ends after 2 t units of 55 per 50 ms tick, to within one tick.
TEST_F(ScriptRunnerTest, MainLoopTimeLimitsHoldToOneTick) {
    // The longest silence on the wire that the PC ended by opening the handshake.
    auto silence_until_handshake = [this]() -> std::int64_t {
        // Scans the recorded wire for bytes of value 165 sent by the PC, which these cases treat
        // as the handshake opening. It measures each one's gap from the byte just before it, on
        // either side, and keeps the longest.
        const auto& w = world.wire();
        std::int64_t longest = -1;
        for (std::size_t i = 1; i < w.size(); ++i)
            if (w[i].from_pc && w[i].b == 165) longest = std::max(longest, w[i].t_ms - w[i - 1].t_ms);
        return longest;
    };
    struct Case {
        const char* script;
        std::int64_t ms;
    };
    // Worked: t = 2000 gives 4000 units, and 4000/55 ≈ 72.7, so 73 ticks × 50 ms = 3650 ms. t =
    // 20000 gives 40000/55 ≈ 727.3, so 728 ticks = 36400 ms.
    const Case cases[] = {
        {"connect\nsilent 10000\n", 3650},            // idle receive, t = 2000
        {"connect\nlongwait\nsilent 40000\n", 36400},  // after a long-wait block, t = 20000
        {"connect\nkey 16\nsilent 10000\n", 3650},     // back to 2000 after a command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        world.clear_wire();
        stop.quit_flag = false;
        run(c.script);
        EXPECT_TRUE(result.ok) << result.message;
        // A tolerance of 50 ms is one tick.
        EXPECT_NEAR(static_cast<double>(silence_until_handshake()), static_cast<double>(c.ms), 50.0);
    }

    // With no device at all each handshake attempt lasts t = 1000 units.
    world.clear_wire();
    stop.quit_flag = false;
    const std::int64_t t0 = world.now_ms();
    // No device runs here. The tick handler ends session.run() after 6000 ms of virtual time. At
    // 1000 units ≈ 18.2 ticks, so 19 ticks = 950 ms per attempt, that leaves room for at least
    // five openings.
    world.ticks().set_tick_handler([this, t0] {
        if (world.now_ms() - t0 >= 6000) stop.quit_flag = true;
    });
    session.run();
    std::vector<std::int64_t> starts;
    for (const auto& w : world.wire())
        if (w.from_pc && w.b == 165) starts.push_back(w.t_ms);
    ASSERT_GE(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(static_cast<double>(starts[i] - starts[i - 1]), 950.0, 50.0) << i;
}

}  // namespace
}  // namespace kivro::test
