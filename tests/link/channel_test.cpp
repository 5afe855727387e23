// SPDX-License-Identifier: GPL-3.0-or-later
#include <string_view>

#include "link_fixture.h"

namespace kivro::test {
namespace {

using link::Block;
using Bytes = std::vector<std::uint8_t>;

using link::Outcome;
using namespace std::chrono_literals;

std::uint16_t crc_of(std::string_view msg) {
    link::Crc16 crc;
    for (char c : msg) crc.update(static_cast<std::uint8_t>(c));
    crc.update(0);
    return crc.update(0);
}

TEST(Crc16, CheckValuesAndBlockExample) {
    EXPECT_EQ(crc_of("123456789"), 0x31C3);
    EXPECT_EQ(crc_of("abc"), 0x9DD6);
    // A message followed by its CRC leaves the register at 0.
    link::Crc16 crc;
    for (char c : std::string_view("123456789")) crc.update(static_cast<std::uint8_t>(c));
    crc.update(0x31);
    EXPECT_EQ(crc.update(0xC3), 0);
}

TEST_F(LinkFixture, SoftwareHandshakeAckBlockOnTheWire) {
    opt.sw_hs = true;
    Bytes got;
    device(true, [&](sim::Device& d) {
        d.last_was_send = true;  // the device has just sent a block
        d.recv_block(got, 1000);
    });
    channel.assume_last_was_send(false);  // the PC has just received it
    Block ack = make_block({241, 14});
    ASSERT_EQ(channel.send(ack, 950ms), Outcome::Ok);
    drain();
    // device 14, PC 241, device 241, PC 14, device 14
    std::vector<std::pair<bool, int>> seq;
    for (auto& w : world.wire()) seq.emplace_back(w.from_pc, w.b);
    std::vector<std::pair<bool, int>> want{{false, 14}, {true, 241}, {false, 241}, {true, 14}, {false, 14}};
    EXPECT_EQ(seq, want);
    EXPECT_EQ(got, (Bytes{241, 14}));
}

TEST_F(LinkFixture, ReadyByteOnlyOnAChangeOfDirection) {
    opt.sw_hs = true;
    device(true, [&](sim::Device& d) {
        Bytes in;
        d.last_was_send = true;
        d.recv_block(in, 1000);
        d.recv_block(in, 1000);
        d.send_block(sim::Device::control(250));
    });
    channel.assume_last_was_send(false);
    Block a = make_block({241, 14});
    Block b = make_block({250, 5});
    ASSERT_EQ(channel.send(a, 950ms), Outcome::Ok);
    world.clear_wire();
    ASSERT_EQ(channel.send(b, 950ms), Outcome::Ok);  // second send in a row: no ready byte
    EXPECT_EQ(world.bytes_from_pc(), (Bytes{250, 5}));
    EXPECT_EQ(world.bytes_from_device(), (Bytes{250, 5}));
    world.clear_wire();
    link::Message in;
    ASSERT_EQ(channel.receive(in, 950ms), Outcome::Ok);  // receiving after a send: the PC sends 14 first
    EXPECT_EQ(world.bytes_from_pc(), (Bytes{14, 250, 5}));
    EXPECT_FALSE(channel.last_was_send());
}

TEST_F(LinkFixture, DataBlockCarriesItsCrcHighByteFirst) {
    opt.sw_hs = true;
    Bytes got;
    device(true, [&](sim::Device& d) { d.recv_block(got, 1000); });
    channel.assume_last_was_send(true);
    Block blk{};
    blk[1] = 6;
    blk[2] = 'a';
    blk[3] = 'b';
    blk[4] = 'c';
    ASSERT_EQ(channel.send(blk, 950ms), Outcome::Ok);
    drain();
    ASSERT_EQ(got.size(), 68u);
    EXPECT_EQ(got[66], 0xA3);
    EXPECT_EQ(got[67], 0xBD);
}

TEST_F(LinkFixture, AllZeroDataBlockHasAValidChecksum) {
    opt.sw_hs = true;
    device(true, [&](sim::Device& d) { d.send_block(Bytes(66, 0)); });
    channel.assume_last_was_send(true);
    link::Message in;
    EXPECT_EQ(channel.receive(in, 950ms), Outcome::Ok);
}

TEST_F(LinkFixture, HardwareHandshakeFirstByteGoesOutWithoutCts) {
    opt.sw_hs = false;
    Bytes got;
    device(false, [&](sim::Device& d) { d.recv_block(got, 1000); });
    const bool cts_before = world.pc_port().cts();
    Block ack = make_block({241, 14});
    // Byte 0 is written before the PC ever waits: nothing ran on the device yet.
    ASSERT_EQ(channel.send(ack, 950ms), Outcome::Ok);
    ASSERT_GE(world.wire().size(), 1u);
    EXPECT_EQ(world.wire()[0].from_pc, true);
    EXPECT_EQ(world.wire()[0].b, 241);
    EXPECT_EQ(world.wire()[0].t_ms, 0);
    drain();
    EXPECT_EQ(got, (Bytes{241, 14}));
    // Two toggles: CTS is back where it was; no ready byte in hardware handshake.
    EXPECT_EQ(world.pc_port().cts(), cts_before);
    EXPECT_EQ(world.bytes_from_pc(), (Bytes{241, 14}));
    EXPECT_EQ(world.bytes_from_device(), Bytes{});
}

TEST_F(LinkFixture, HardwareHandshakeNextByteGoesOutOnTheLineChange) {
    // The device confirms each byte at odd moments, between any two ticks of
    // a clock: the PC's next byte goes out at the very moment CTS changes.
    opt.sw_hs = false;
    std::vector<std::int64_t> toggled_at;
    world.run_device([&](sim::DeviceLink& l) {
        std::uint8_t b;
        for (int delay : {7, 13}) {
            if (!l.read_byte(b, 1000)) return;
            l.sleep_ms(delay);
            toggled_at.push_back(l.now_ms());
            l.toggle_pc_cts();
        }
    });
    ASSERT_EQ(channel.send(make_block({241, 14}), 950ms), Outcome::Ok);
    drain();
    ASSERT_EQ(toggled_at.size(), 2u);
    ASSERT_EQ(world.wire().size(), 2u);
    EXPECT_EQ(world.wire()[1].t_ms, toggled_at[0]);
    // The send ends on the second change.
    EXPECT_EQ(world.now_ms(), toggled_at[1]);
}

TEST_F(LinkFixture, HardwareHandshakeReceiveTogglesRtsPerByte) {
    opt.sw_hs = false;
    device(false, [&](sim::Device& d) { d.send_block(sim::Device::control(250)); });
    link::Message in;
    const bool rts = world.pc_port().rts();
    ASSERT_EQ(channel.receive(in, 950ms), Outcome::Ok);
    EXPECT_TRUE(std::holds_alternative<link::Ready>(in));
    EXPECT_EQ(world.pc_port().rts(), rts);  // toggled twice
}

TEST_F(LinkFixture, ControlBlockCompletesAfterTwoBytes) {
    opt.sw_hs = true;
    device(true, [&](sim::Device& d) {
        d.send_block(sim::Device::control(246));
        d.link().sleep_ms(60000);  // then silence
    });
    channel.assume_last_was_send(true);
    link::Message in;
    const auto t0 = world.now_ms();
    EXPECT_EQ(channel.receive(in, 950ms), Outcome::Ok);
    EXPECT_LT(world.now_ms() - t0, 100);
}

TEST_F(LinkFixture, ReceiveTimeoutAndChecksumError) {
    opt.sw_hs = true;
    device(true, [&](sim::Device& d) {
        d.faults.corrupt_byte = 10;
        d.send_block(Bytes{0, 11, 16});
        d.faults.drop_byte = 67;
        d.send_block(Bytes{0, 11, 16});
    });
    channel.assume_last_was_send(true);
    link::Message in;
    EXPECT_EQ(channel.receive(in, 950ms), Outcome::BadCrc);
    EXPECT_EQ(channel.receive(in, 950ms), Outcome::TimedOut);
    EXPECT_TRUE(line.rx_timed_out());
}

TEST_F(LinkFixture, WrongEchoFailsAtOnce) {
    opt.sw_hs = true;
    device(true, [&](sim::Device& d) {
        std::uint8_t b;
        d.link().read_byte(b, 1000);
        d.link().write_byte(static_cast<std::uint8_t>(b ^ 1));
    });
    channel.assume_last_was_send(true);
    Block blk = make_block({250, 5});
    EXPECT_EQ(channel.send(blk, 950ms), Outcome::Lost);
    EXPECT_LT(world.now_ms(), 100);
}

// Limits count on the tick clock: the named limits end on the tick at which
// they have passed, whole ticks of 50 ms from the start.
TEST_F(LinkFixture, TimeLimitsHoldOnTheTickClock) {
    struct Case {
        link::TimeLimit limit;
        std::int64_t block_ms;  // the whole block's limit
    };
    for (Case c : {Case{link::timeout::kBlockOut, 950}, Case{link::timeout::kCommandDone, 1850},
                   Case{link::timeout::kIdle, 3650}, Case{link::timeout::kLongWait, 36400}}) {
        opt.sw_hs = true;
        channel.assume_last_was_send(true);
        Block blk = make_block({250, 5});
        const auto t0 = world.now_ms();
        EXPECT_EQ(channel.send(blk, c.limit), Outcome::TimedOut) << c.block_ms;
        EXPECT_NEAR(static_cast<double>(world.now_ms() - t0), static_cast<double>(c.block_ms), 50.0) << c.block_ms;
    }
    const auto t0 = world.now_ms();
    line.get_byte(1000);
    EXPECT_TRUE(line.rx_timed_out());
    EXPECT_NEAR(static_cast<double>(world.now_ms() - t0), 950.0, 50.0);
}

TEST_F(LinkFixture, QuitEndsWaitsAtOnce) {
    opt.sw_hs = true;
    stop.quit_flag = true;
    EXPECT_EQ(line.get_byte(1000), 0);
    EXPECT_FALSE(line.rx_timed_out());
    channel.assume_last_was_send(true);
    Block blk = make_block({250, 5});
    EXPECT_EQ(channel.send(blk, 36400ms), Outcome::Quit);
    link::Message in;
    // A receive cut short by quitting is not a complete block.
    EXPECT_NE(channel.receive(in, 36400ms), Outcome::Ok);
    EXPECT_LE(world.now_ms(), 50);
}

TEST_F(LinkFixture, RingWrapsAndNeverLosesBytes) {
    EXPECT_EQ(link::ByteLine::ring_next(10), 0);
    for (int i = 0; i < 11; ++i) line.ring_put(static_cast<std::uint8_t>(i));
    EXPECT_EQ(line.ring_head(), line.ring_tail());
    line.ring_reset();
    // A burst longer than the ring waits in the port until the ring has room.
    opt.sw_hs = false;
    device(false, [&](sim::Device& d) {
        for (int i = 0; i < 30; ++i) d.link().write_byte(static_cast<std::uint8_t>(i));
    });
    drain();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(line.get_byte(100), i);
        EXPECT_FALSE(line.rx_timed_out());
    }
}

TEST_F(LinkFixture, WaitSecondsEndsAcrossMidnight) {
    world.set_time_of_day(86399.98);
    link_clock.wait_seconds(0.05);
    EXPECT_GE(world.now_ms(), 50);
    EXPECT_LE(world.now_ms(), 100);
    EXPECT_DOUBLE_EQ(link::seconds_between(86399.5, 0.5), 1.0);
}

}  // namespace
}  // namespace kivro::test
