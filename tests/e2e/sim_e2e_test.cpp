// SPDX-License-Identifier: GPL-3.0-or-later
// The core against the kivro-sim program over a real pseudo-terminal, in real
// time: the program's tty module on the PC's end, poll() as the event
// processing with its 50 ms tick. Time limits here are generous guards
// against a hang, never measurements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "options_handshake.h"
#include "platform/posix/system_clock.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"
#include "sim_process.h"
#include "speaking_host.h"

namespace kivro::test {
namespace {

constexpr int kGuardTicks = 40 * 20;  // 40 s: far beyond any run here

struct SimE2eTest : ::testing::Test {
    sim::PollPump pump;
    platform::posix::SystemClock clock;
    settings::Options opt;
    link::StopRequest stop;
    link::LinkClock link_clock{pump, clock};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<sim::PollSerialPort> port;
    std::unique_ptr<link::ByteLine> line;
    std::unique_ptr<link::Channel> channel;
    std::unique_ptr<SpeakingHost> host;
    bool guard_fired = false;

    // Starts kivro-sim with `script` and opens the PC's port on `port_path`
    // (the pseudo-terminal itself when empty).
    void start(const std::string& script, std::vector<std::string> args = {}) {
        sim = std::make_unique<SimProcess>(pump, script, std::move(args));
        ASSERT_TRUE(sim->started());
        const std::string pty = sim->wait_for_pty(10 * 20);
        ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << "first line: " << (sim->lines().empty() ? "" : sim->lines()[0])
                                                << "\n" << sim->stderr_text();
        pty_path = pty;
    }
    // Runs the core's device session on `path` until kivro-sim has ended.
    void run_core(const std::string& path) {
        port = std::make_unique<sim::PollSerialPort>(pump, path);
        ASSERT_EQ(port->open(), platform::PortOpen::Ok) << port->last_error_text();
        line = std::make_unique<link::ByteLine>(*port, link_clock, stop);
        channel = std::make_unique<link::Channel>(*line, handshake_of(opt));
        host = std::make_unique<SpeakingHost>(*channel);
        core::DeviceSession session(*channel, stop, pump, *host);
        const auto t0 = pump.ticks();
        pump.set_tick_handler([this, t0] {
            if (sim->output_closed()) stop.quit_flag = true;
            if (pump.ticks() - t0 > kGuardTicks) {
                guard_fired = true;
                stop.quit_flag = true;
            }
        });
        session.run();
        exit_code = sim->wait();
        EXPECT_FALSE(guard_fired) << "kivro-sim did not end; it printed:\n" << printed() << sim->stderr_text();
    }
    std::string printed() const {
        std::string s;
        for (const auto& l : sim->lines()) s += l + "\n";
        return s;
    }
    std::vector<std::string> spoken() const {
        std::vector<std::string> out;
        for (const auto& l : sim->lines())
            if (l.rfind("spricht", 0) == 0) out.push_back(l);
        return out;
    }

    std::string pty_path;
    int exit_code = -1;
};

TEST_F(SimE2eTest, HandshakeAndKeyCommandsInSoftwareHandshake) {
    opt.sw_hs = true;
    ASSERT_NO_FATAL_FAILURE(start(R"(connect 20000
key 16
expect "Taste 16 gedrückt"
key 48 16
expect "Taste 48 gedrückt"
expect-number 16
idle 1500
longwait
key 0xF4 16
expect "Taste 244 gedrückt"
expect-number 16
quit
)"));
    run_core(pty_path);
    EXPECT_EQ(exit_code, 0) << sim->stderr_text();
    EXPECT_EQ(spoken(), (std::vector<std::string>{"spricht: Taste 16 gedrückt", "spricht: Taste 48 gedrückt",
                                                  "spricht Zahl: 16", "spricht: Taste 244 gedrückt",
                                                  "spricht Zahl: 16"}));
    EXPECT_EQ(host->keys, (std::vector<int>{16, 48, 244}));
    EXPECT_EQ(host->connected, 1);
    EXPECT_TRUE(host->saw_status("Verbindung aktiv"));
}

// The PC reaches the simulator through a symlink, as through a port's entry
// in the settings; a silent device costs the link, the next handshake brings
// it back.
TEST_F(SimE2eTest, SilenceDropsTheLinkAndTheHandshakeBringsItBack) {
    opt.sw_hs = true;
    char tmpl[] = "/tmp/kivro-e2e-link-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string link_path = std::string(tmpl) + "/kivro-com1";
    ASSERT_NO_FATAL_FAILURE(start(R"(connect 20000
key 16
silent 8000        # the PC gives up after 73 ticks (3.65 s); room for a slow machine
fails key 32
reconnect 20000
key 64
expect "Taste 16 gedrückt"
expect "Taste 64 gedrückt"
)",
                                  {"--link", link_path}));
    EXPECT_EQ(sim->lines().size() >= 2 ? sim->lines()[1] : "", "link: " + link_path);
    run_core(link_path);
    EXPECT_EQ(exit_code, 0) << sim->stderr_text();
    EXPECT_EQ(host->keys, (std::vector<int>{16, 64}));
    EXPECT_EQ(host->connected, 2);
    EXPECT_TRUE(host->saw_status("PC wartet"));
    // The simulator removes its symlink when it ends.
    EXPECT_NE(::access(link_path.c_str(), F_OK), 0);
    ::rmdir(tmpl);
}

// A pseudo-terminal has no modem lines: the hardware handshake cannot work
// there and both sides give up by time-out.
TEST_F(SimE2eTest, HardwareHandshakeFailsByTimeOutOnAPseudoTerminal) {
    opt.sw_hs = false;
    ASSERT_NO_FATAL_FAILURE(start("fails connect 3000\n"));
    run_core(pty_path);
    EXPECT_EQ(exit_code, 0) << sim->stderr_text();
    EXPECT_EQ(host->connected, 0);
    EXPECT_TRUE(host->saw_status("PC wartet"));
}

TEST_F(SimE2eTest, FailedStepEndsTheProgramWithItsLine) {
    opt.sw_hs = true;
    ASSERT_NO_FATAL_FAILURE(start("connect 20000\nkey 16\nexpect \"Taste 17 gedrückt\"\nkey 32\n"));
    run_core(pty_path);
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(sim->stderr_text().find("line 3: expect: the device was to speak \"Taste 17 gedrückt\""),
              std::string::npos)
        << sim->stderr_text();
    EXPECT_EQ(host->keys, (std::vector<int>{16}));
}

}  // namespace
}  // namespace kivro::test
