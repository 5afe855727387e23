// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link layer on the fake serial pair, with the device played in-process.
#include <gtest/gtest.h>

#include "link/byte_line.h"
#include "link/channel.h"
#include "link/link_clock.h"
#include "link/stop_request.h"
#include "options_handshake.h"
#include "sim/device.h"
#include "sim/fake_world.h"

namespace kivro::test {

struct LinkFixture : ::testing::Test {
    sim::FakeWorld world;
    settings::Options opt;
    link::StopRequest stop;
    link::LinkClock link_clock{world.pump(), world.clock()};
    link::ByteLine line{world.pc_port(), link_clock, stop};
    link::Channel channel{line, handshake_of(opt)};

    LinkFixture() { EXPECT_EQ(world.pc_port().open(), platform::PortOpen::Ok); }
    ~LinkFixture() override { world.rethrow_device_error(); }

    // Runs `body` as the device with a Device of the given handshake.
    void device(bool sw, std::function<void(sim::Device&)> body) {
        world.run_device([sw, body = std::move(body)](sim::DeviceLink& l) {
            sim::Device d(l);
            d.sw_hs = sw;
            body(d);
        });
    }
    // Lets the PC wait until the device body has returned.
    void drain() {
        for (int i = 0; i < 100000 && !world.device_finished(); ++i) world.pump().wait_events();
    }
};

inline link::Block make_block(std::initializer_list<std::uint8_t> bytes) {
    link::Block b{};
    std::size_t i = 0;
    for (auto v : bytes) b[i++] = v;
    return b;
}

}  // namespace kivro::test
