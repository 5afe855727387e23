// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/port_map.h"
#include "platform/qt/ini_settings_store.h"
#include "platform/qt/qt_event_pump.h"

namespace kivro::platform::qt {
namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path ini_file() {
    return std::filesystem::path(::getenv("XDG_CONFIG_HOME")) / "kivro_link" / "kivro_link.ini";
}

TEST(IniSettingsStore, LivesInTheUsersConfigFolder) {
    IniSettingsStore store;
    EXPECT_EQ(std::filesystem::path(store.file_name()), ini_file());
}

TEST(IniSettingsStore, ValuesReadBackAsWrittenInANewRun) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"global", "com_num", "12"},
        {"global", "sw_hs", "true"},
        {"global", "startpath", "/home/anna/Dokumente/Größe, Maße; Übersicht=neu"},
        {"appear", "left", "0.1"},
        {"appear", "window", ""},
        {"ports", "COM5", "/dev/serial/by-id/usb-FTDI_kivro-if00-port0"},
        {"ports", "COM6", "  leading and trailing blanks  "},
    };
    {
        IniSettingsStore store;
        for (const auto& c : cases) store.set(c.section, c.key, c.value);
        store.sync();
    }
    ASSERT_TRUE(std::filesystem::exists(ini_file()));

    IniSettingsStore again;
    for (const auto& c : cases) EXPECT_EQ(again.get(c.section, c.key, "default"), c.value) << c.key;
    EXPECT_EQ(again.get("global", "switch_ansi", "true"), "true");
    EXPECT_EQ(again.get("nosection", "nokey", ""), "");
}

TEST(IniSettingsStore, HandWrittenPortEntriesOverrideTheDefaults) {
    std::filesystem::create_directories(ini_file().parent_path());
    {
        std::ofstream f(ini_file());
        f << "[ports]\nCOM2=/dev/ttyAMA0\nCOM9=/dev/kivro,odd\n\n[global]\ncom_num=2\n";
    }
    IniSettingsStore store;
    EXPECT_EQ(posix::device_path_for_port(store, 2), "/dev/ttyAMA0");
    EXPECT_EQ(posix::device_path_for_port(store, 9), "/dev/kivro,odd");
    EXPECT_EQ(posix::device_path_for_port(store, 1), "/dev/ttyS0");
    EXPECT_EQ(store.get("global", "com_num", "1"), "2");
}

// What a user wrote into the program's own sections stays; a file linked
// from elsewhere stays linked; a file whose values did not change is not
// written at all.
TEST(IniSettingsStore, StoringKeepsHandWrittenPortsTheLinkAndAnUnchangedFile) {
    const std::filesystem::path real = ini_file().parent_path() / "elsewhere.ini";
    std::filesystem::create_directories(real.parent_path());
    std::ofstream(real) << "; mine\n[ports]\nCOM5=/dev/kivro,odd\n[global]\ncom_num=5\n[keyboard]\nlayout=de\n";
    std::filesystem::remove(ini_file());
    std::filesystem::create_symlink(real, ini_file());
    {
        IniSettingsStore store;
        EXPECT_EQ(store.problem(), "");
        store.set("global", "com_num", "5");
        store.sync();
        EXPECT_TRUE(store.stored());
        EXPECT_EQ(read_file(real), "; mine\n[ports]\nCOM5=/dev/kivro,odd\n[global]\ncom_num=5\n[keyboard]\nlayout=de\n")
            << "unchanged";
        store.set("global", "sw_hs", "true");
        store.sync();
        EXPECT_TRUE(store.stored()) << store.problem();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(ini_file()));
    EXPECT_EQ(read_file(real),
              "[ports]\nCOM5=\"/dev/kivro,odd\"\n\n[global]\ncom_num=5\nsw_hs=true\n\n[keyboard]\nlayout=de\n");
    std::filesystem::remove(ini_file());
}

// A wait with a deadline sleeps until then and wakes once: the program has no
// timer that ticks in between, and the deadline's timer never fires early.
TEST(QtEventPump, AWaitWithADeadlineWakesOnceAtItsDeadline) {
    QtEventPump pump;
    pump.do_events();  // whatever the start of the test left pending
    for (int ms : {1, 30, 120}) {
        const auto deadline = pump.now() + std::chrono::milliseconds(ms);
        int wakeups = 0;
        while (pump.now() < deadline) {
            pump.wait_events_until(deadline);
            ++wakeups;
        }
        EXPECT_EQ(wakeups, 1) << ms << " ms";
    }
    // A deadline already passed: what is pending is handled, nothing waits.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    pump.wait_events_until(pump.now() - std::chrono::milliseconds(5));
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kivro::platform::qt
