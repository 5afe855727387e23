// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/port_map.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "recording_platform.h"
#include "platform/posix/probe_port.h"
#include "platform/posix/tty_port.h"
#include "platform/serial_port.h"
#include "pty_pair.h"

namespace kivro::platform::posix {
namespace {

// Port n maps by fixed groups of four: 1–4 to ttyS0–3, 5–8 to ttyUSB0–3, 9–12 to ttyACM0–3, 13–16
// to ttyS4–7. With an empty store, device_path_for_port must give exactly what default_device_path
// gives.
TEST(PortMap, DefaultsReachTheUsualDevices) {
    // Index 0 is never read; it only lets expected[n] line up with port number n.
    const char* expected[] = {nullptr,         "/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS2",
                              "/dev/ttyS3",    "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2",
                              "/dev/ttyUSB3",  "/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2",
                              "/dev/ttyACM3",  "/dev/ttyS4",   "/dev/ttyS5",   "/dev/ttyS6",
                              "/dev/ttyS7"};
    kivro::test::MemorySettingsStore empty;
    for (int n = 1; n <= 16; ++n) {
        EXPECT_EQ(default_device_path(n), expected[n]) << n;
        EXPECT_EQ(device_path_for_port(empty, n), expected[n]) << n;
    }
    // Numbers outside 1..16, including 0 and negatives, give the empty path rather than any
    // device.
    for (int n : {-1, 0, 17, 255}) EXPECT_EQ(device_path_for_port(empty, n), "") << n;
}

TEST(PortMap, StoreEntryOverridesTheDefault) {
    kivro::test::MemorySettingsStore store;
    // Store entries live in section "ports" under the key "COM" followed by the port number.
    store.set("ports", "COM5", "/dev/serial/by-id/usb-kivro-if00");
    store.set("ports", "COM6", "");  // an empty entry counts as none
    EXPECT_EQ(device_path_for_port(store, 5), "/dev/serial/by-id/usb-kivro-if00");
    // Port 6 falls back to its default: it is the second port of the 5–8 group, so ttyUSB1.
    EXPECT_EQ(device_path_for_port(store, 6), "/dev/ttyUSB1");
    EXPECT_EQ(device_path_for_port(store, 1), "/dev/ttyS0");
    // port_is_mapped is true only for a non-empty store entry; having a default path does not
    // count.
    EXPECT_TRUE(port_is_mapped(store, 5));
    EXPECT_FALSE(port_is_mapped(store, 6));
}

TEST(PortMap, OnlyUsbAdapterIsTheOneEntryOfItsFolder) {
    namespace fs = std::filesystem;
    // mkdtemp rewrites the six X characters in place, so it needs the writable buffer from data(),
    // and tmpl then holds the real folder name.
    std::string tmpl = (fs::temp_directory_path() / "kivro_by_id_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path by_id = tmpl;
    const std::string first = (by_id / "usb-Maker_Adapter_A1-if00-port0").string();
    const std::string second = (by_id / "usb-Maker_Adapter_B2-if00-port0").string();

    EXPECT_EQ(only_usb_adapter((by_id / "missing").string()), "");  // udev made no folder: no adapter
    EXPECT_EQ(only_usb_adapter(by_id.string()), "");
    // The link targets need not exist: the result is the link's own path in the folder, not the
    // device it leads to.
    ASSERT_EQ(::symlink("../../ttyUSB0", first.c_str()), 0);
    EXPECT_EQ(only_usb_adapter(by_id.string()), first);
    ASSERT_EQ(::symlink("../../ttyUSB1", second.c_str()), 0);
    // With two entries no single adapter can be chosen, so the result is empty again.
    EXPECT_EQ(only_usb_adapter(by_id.string()), "");  // which one would be a guess
    fs::remove_all(by_id);
}

TEST(ProbePort, TellsFreeHeldAndMissingPortsApart) {
    test::PtyPair pty;
    kivro::test::MemorySettingsStore store;
    store.set("ports", "COM3", pty.slave_path());
    store.set("ports", "COM4", "/dev/kivro-no-such-device");

    std::string why;
    EXPECT_EQ(probe_port(store, 3, &why), PortOpen::Ok) << why;
    // The probe closed again: the port is free for the link.
    TtyPort link;
    ASSERT_EQ(link.open(pty.slave_path(), "9600,N,8,1"), PortOpen::Ok) << link.last_error_text();
    EXPECT_EQ(probe_port(store, 3, &why), PortOpen::Busy);
    EXPECT_NE(why.find(pty.slave_path()), std::string::npos) << why;
    EXPECT_EQ(probe_port(store, 4), PortOpen::NoSuchPort);
    EXPECT_EQ(probe_port(store, 17), PortOpen::NoSuchPort);
    // A probe of the held port leaves the link's port untouched.
    link.write_byte(0xA5);
    EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{0xA5});
}

}  // namespace
}  // namespace kivro::platform::posix
