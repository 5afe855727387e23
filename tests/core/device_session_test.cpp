// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device_session.h"
#include "faces/panel_texts.h"
#include "link_fixture.h"

namespace kivro::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

using core::SessionEnd;

// Each status event is stored as its text, or as an empty string when status_text has none, so
// statuses keeps one entry per event in order.
struct RecordingHost : core::SessionHost {
    std::vector<std::string> statuses;
    int dispatched = 0;
    int connected = 0;
    void tell(const platform::SessionEvent& e) override { statuses.push_back(faces::status_text(e).value_or("")); }
    void on_connected() override { ++connected; }
    void dispatch_command(const browser::KeyCommand&) override { ++dispatched; }
};

// Members are built in declaration order, so host must stay above session, which holds a reference
// to it.
struct DeviceSessionTest : LinkFixture {
    RecordingHost host;
    core::DeviceSession session{channel, stop, world.pump(), host};
    // The session ends when the device script has run to its end.
    void quit_when_device_done() {
        // Without this, run keeps serving the link after the script ends and never returns.
        world.on_device_finished([this] { stop.quit_flag = true; });
    }
};

TEST_F(DeviceSessionTest, SoftwareHandshakeOnTheWire) {
    opt.sw_hs = true;
    bool ok = false;
    device(true, [&](sim::Device& d) { ok = d.accept_connection(5000); });
    EXPECT_EQ(channel.connect_device(), link::Connection::Connected);
    drain();
    EXPECT_TRUE(ok);
    // Every byte one side sends comes back from the other, so both lists hold the same eight bytes
    // in a different order.
    const Bytes pc = world.bytes_from_pc();
    // 165, 167, baud code 11, ready byte, echoes of the device's ready block,
    // then the PC's ready block after the device's ready byte.
    EXPECT_EQ(pc, (Bytes{165, 167, 11, 14, 250, 5, 250, 5}));
    EXPECT_EQ(world.bytes_from_device(), (Bytes{165, 167, 11, 250, 5, 14, 250, 5}));
    // Baud code 11 sets the line to 115200.
    EXPECT_EQ(world.last_settings(), "115200,N,8,1");
}

TEST_F(DeviceSessionTest, HardwareHandshakeConnects) {
    opt.sw_hs = false;
    bool ok = false;
    device(false, [&](sim::Device& d) { ok = d.accept_connection(5000); });
    EXPECT_EQ(channel.connect_device(), link::Connection::Connected);
    drain();
    EXPECT_TRUE(ok);
    // Hardware handshake: 166 in place of 167, and no ready blocks are echoed, so only six bytes.
    EXPECT_EQ(world.bytes_from_pc(), (Bytes{165, 166, 11, 14, 250, 5}));
}

TEST_F(DeviceSessionTest, BaudCodeChoosesLineSpeed) {
    EXPECT_STREQ(link::settings_for_baud_code(7), "9600,N,8,1");
    EXPECT_STREQ(link::settings_for_baud_code(8), "19200,N,8,1");
    EXPECT_STREQ(link::settings_for_baud_code(11), "115200,N,8,1");
    // A code not listed, such as 3, falls back to 9600.
    EXPECT_STREQ(link::settings_for_baud_code(3), "9600,N,8,1");
}

// Each step of the handshake fails with its own result.
TEST_F(DeviceSessionTest, HandshakeFailuresReturnTheFailingStep) {
    // All cases share one channel; clearing the device input before each and draining after each
    // keep one case's leftover bytes out of the next.
    opt.sw_hs = true;
    using link::Connection;
    struct Case {
        const char* what;
        std::function<void(sim::DeviceLink&)> dev;
        Connection want;
    };
    // echo_n gives a device that echoes n bytes and then runs then, stopping quietly when a byte
    // does not come within 3000. Echoing 2 stops before the baud code; echoing 3 stops before the
    // ready block.
    auto echo_n = [](int n, std::function<void(sim::DeviceLink&)> then = {}) {
        return [n, then](sim::DeviceLink& l) {
            for (int i = 0; i < n; ++i) {
                std::uint8_t b;
                if (!l.read_byte(b, 3000)) return;
                l.write_byte(b);
            }
            if (then) then(l);
        };
    };
    std::vector<Case> cases{
        {"silent", [](sim::DeviceLink&) {}, Connection::NoHello},
        {"answers 166 to 167",
         [](sim::DeviceLink& l) {
             sim::Device d(l);
             // 166 is the hardware-handshake byte, so a device that answers it has shown its own
             // setting.
             d.faults.handshake_answer = 166;
             d.accept_connection(3000);
         },
         Connection::HandshakeRefused},
        {"no baud echo", echo_n(2), Connection::SpeedRefused},
        {"no ready block", echo_n(3), Connection::NoDeviceReady},
        {"does not take the PC's ready block",
         echo_n(3,
                [](sim::DeviceLink& l) {
                    sim::Device d(l);
                    std::uint8_t b;
                    // Read without an echo, so the PC's ready byte is never confirmed.
                    l.read_byte(b, 1000);  // the PC's ready byte
                    // Our ready block, confirmed by hand, then nothing more.
                    for (std::uint8_t x : {250, 5}) {
                        l.write_byte(x);
                        l.read_byte(b, 1000);
                    }
                }),
         Connection::PcReadyNotTaken},
    };
    for (auto& c : cases) {
        world.clear_device_input();
        world.run_device(c.dev);
        EXPECT_EQ(channel.connect_device(), c.want) << c.what;
        // Only the other handshake byte tells the device's own setting.
        EXPECT_EQ(channel.device_sw_hs(), c.want == Connection::HandshakeRefused ? std::optional<bool>(false)
                                                                              : std::nullopt)
            << c.what;
        drain();
    }
}

TEST_F(DeviceSessionTest, HandshakeFollowsADeviceSetToTheOther) {
    // The PC offers software handshake; the device is set to hardware.
    opt.sw_hs = true;
    // Writes the device's setting into the shared options, so the next handshake attempt uses it.
    struct FollowingHost : RecordingHost {
        settings::Options& opt;
        explicit FollowingHost(settings::Options& o) : opt(o) {}
        void take_device_handshake(bool sw_hs) override { opt.sw_hs = sw_hs; }
    } following{opt};
    // A separate session with the following host; the fixture's session stays unused here.
    core::DeviceSession s{channel, stop, world.pump(), following};
    std::vector<bool> results;
    world.run_device([&](sim::DeviceLink& l) {
        sim::Device d(l);
        d.set_sw_hs = false;
        results.push_back(d.accept_connection(5000));
        results.push_back(d.accept_connection(5000));
        results.push_back(d.key(16));
    });
    quit_when_device_done();
    s.run();
    // The first connect fails on the mismatch, the second succeeds in hardware mode, and the key
    // is then dispatched.
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(opt.sw_hs);
    ASSERT_GE(following.statuses.size(), 2u);
    EXPECT_EQ(following.statuses[0], "Gerät verwendet Hardware-Handshake – PC stellt um");
    EXPECT_EQ(following.statuses[1], "Verbindung aktiv");
    EXPECT_EQ(following.dispatched, 1);
}

TEST_F(DeviceSessionTest, QuitWhileNoDeviceAnswersEndsWithinOneStep) {
    opt.sw_hs = true;
    // No device; the user quits 2.5 s in.
    world.ticks().set_tick_handler([this] {
        if (world.now_ms() >= 2500) stop.quit_flag = true;
    });
    // quit_flag ends the session with Quit, while abort_flag ends it with Closed.
    EXPECT_EQ(session.run(), SessionEnd::Quit);  // the settings are stored
    EXPECT_LE(world.now_ms(), 2500 + 1000);
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.front(), "PC wartet");
}

TEST_F(DeviceSessionTest, ClosingTheWindowEndsWithoutStoring) {
    world.ticks().set_tick_handler([this] {
        if (world.now_ms() >= 500) stop.abort_flag = true;
    });
    EXPECT_EQ(session.run(), SessionEnd::Closed);  // nothing is stored
}

TEST_F(DeviceSessionTest, KeyCommandIsAcknowledgedAndFinishedWithTheReadyBlock) {
    opt.sw_hs = true;
    std::vector<bool> results;
    device(true, [&](sim::Device& d) {
        results.push_back(d.accept_connection(5000));
        results.push_back(d.key(16));
        results.push_back(d.send_ready());  // keep-alive: acknowledged, nothing else
        results.push_back(d.send_block(Bytes{0, 42, 1}) && d.expect_ack(2000));  // unknown type
        results.push_back(d.key(48, 16));
    });
    quit_when_device_done();
    session.run();
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true}));
    // Only the two key commands are dispatched; the keep-alive and the block of unknown type are
    // acknowledged but dispatch nothing.
    EXPECT_EQ(host.dispatched, 2);
    // One connect for the whole run, since the link is never lost.
    EXPECT_EQ(host.connected, 1);
    EXPECT_EQ(host.statuses.front(), "Verbindung aktiv");
}

TEST_F(DeviceSessionTest, KeyCommandInHardwareHandshake) {
    opt.sw_hs = false;
    bool ok = false;
    device(false, [&](sim::Device& d) { ok = d.accept_connection(5000) && d.key(16) && d.key(32); });
    quit_when_device_done();
    session.run();
    EXPECT_TRUE(ok);
    EXPECT_EQ(host.dispatched, 2);
}

TEST_F(DeviceSessionTest, LongWaitExtendsOnlyTheNextReceive) {
    opt.sw_hs = true;
    bool first = false, second = false;
    std::int64_t lost_at = 0;
    device(true, [&](sim::Device& d) {
        d.accept_connection(5000);
        d.send_long_wait();
        d.link().sleep_ms(20000);  // longer than the normal 3.65 s, shorter than 36 s
        first = d.key(16);
        d.link().sleep_ms(20000);  // now too long: the PC gives the link up
        second = d.key(16);
        lost_at = d.link().now_ms();
    });
    quit_when_device_done();
    session.run();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(host.dispatched, 1);
    // "PC wartet" shows the link was given up after the second sleep.
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "PC wartet"), host.statuses.end());
    // Once the long wait has been used, the idle timeout is back to its normal 3650 ms.
    EXPECT_EQ(session.idle_timeout(), std::chrono::milliseconds(3650));
}

TEST_F(DeviceSessionTest, LostLinkGoesBackToTheHandshake) {
    opt.sw_hs = true;
    int connects = 0;
    device(true, [&](sim::Device& d) {
        connects += d.accept_connection(5000);
        d.faults.corrupt_byte = 20;
        d.key(16);  // the PC sees a checksum error and drops the link
        connects += d.accept_connection(20000);
        d.key(16);
    });
    quit_when_device_done();
    session.run();
    // The link is dropped and set up again, so the device and host each count two connects.
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(host.connected, 2);
    // Only the key after the reconnect is dispatched; the corrupted one is not.
    EXPECT_EQ(host.dispatched, 1);
}

TEST_F(DeviceSessionTest, DocumentIsRefusedWhileNoReceptionIsWiredIn) {
    opt.sw_hs = true;
    Bytes reply;
    device(true, [&](sim::Device& d) {
        d.accept_connection(5000);
        // A 66-byte block whose second byte is 1; reply receives the next block the PC sends after
        // acknowledging it.
        Bytes opening(66, 0);
        opening[1] = 1;
        d.send_block(opening);
        d.expect_ack(2000);
        d.recv_block(reply, 2000);
    });
    quit_when_device_done();
    session.run();
    EXPECT_EQ(reply, (Bytes{243, 12}));
}

TEST_F(DeviceSessionTest, PortClosedIdlesUntilQuit) {
    // With the port closed, the session sends nothing at all and only waits for the quit flag.
    world.pc_port().close();
    world.ticks().set_tick_handler([this] {
        if (world.now_ms() >= 1000) stop.quit_flag = true;
    });
    EXPECT_EQ(session.run(), SessionEnd::Quit);
    EXPECT_TRUE(world.bytes_from_pc().empty());
}

}  // namespace
}  // namespace kivro::test
