// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/notified_tty_port.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "fake_serial_driver.h"
#include "recording_platform.h"
#include "platform/posix/probe_port.h"
#include "platform/qt/qt_event_pump.h"
#include "pty_pair.h"

namespace kivro::platform::qt {
namespace {

using test::all_byte_values;
using test::PtyPair;

// Ends a wait loop after ms even when the event it waits for never comes.
class Watchdog {
public:
    explicit Watchdog(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fired_ = true; });
        timer_.start(ms);
    }
    bool fired() const { return fired_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

// Counts how often wait_events() returns before the watchdog ends the loop.
int wakeups_within(QtEventPump& pump, int ms) {
    Watchdog dog(ms);
    int n = 0;
    while (!dog.fired()) {
        pump.wait_events();
        ++n;
    }
    return n;
}

class NotifiedTtyPortTest : public ::testing::Test {
protected:
    static constexpr int kPort = 3;

    NotifiedTtyPortTest() {
        store.set("ports", "COM3", pty.slave_path());
        port.set_port_number(kPort);
    }

    // Runs the event processing until `done` or the watchdog.
    template <class Done>
    bool pump_until(Done done, int ms = 5000) {
        Watchdog dog(ms);
        while (!done() && !dog.fired()) pump.wait_events();
        return done();
    }

    // The device's far end closes; once the port has found it gone, new
    // pseudo-terminals are made, kept open, until one gets the device's number.
    // Empty when 32 did not: tests running beside this one may take it first.
    std::vector<std::unique_ptr<PtyPair>> device_gone_and_its_number_given_again(PtyPair& device) {
        const std::string name = device.slave_path();
        device.close_master();
        std::vector<std::unique_ptr<PtyPair>> made;
        if (!pump_until([&] { return port.state() == PortState::Gone; })) {
            ADD_FAILURE() << "the port did not find its device gone";
            return made;
        }
        do made.push_back(std::make_unique<PtyPair>());
        while (made.size() < 32 && made.back()->slave_path() != name);
        if (made.back()->slave_path() != name) made.clear();
        return made;
    }

    PtyPair pty;
    kivro::test::MemorySettingsStore store;
    NotifiedTtyPort port{store};
    QtEventPump pump;
};

TEST_F(NotifiedTtyPortTest, EveryByteValuePassesUnchangedBothWays) {
    std::vector<std::uint8_t> received;
    port.set_event_handler([&] {
        std::uint8_t b;
        while (port.read_byte(b)) received.push_back(b);
    });
    port.set_settings("115200,N,8,1");
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();

    const auto bytes = all_byte_values();
    pty.write(bytes);
    EXPECT_TRUE(pump_until([&] { return received.size() >= bytes.size(); }));
    EXPECT_EQ(received, bytes);

    for (std::uint8_t b : bytes) port.write_byte(b);
    EXPECT_EQ(pty.read(bytes.size(), 1000), bytes);
}

TEST_F(NotifiedTtyPortTest, WaitEventsWakesOnReceivedBytes) {
    int events = 0;
    port.set_event_handler([&] { ++events; });
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    QTimer::singleShot(10, [&] { pty.write({0x41}); });
    EXPECT_TRUE(pump_until([&] { return events > 0; }));
    std::uint8_t b = 0;
    EXPECT_TRUE(port.read_byte(b));
    EXPECT_EQ(b, 0x41);
}

TEST_F(NotifiedTtyPortTest, BytesTheLinkLeavesUnreadDoNotKeepThePumpBusy) {
    // A link whose ring is full takes nothing from the event.
    int events = 0;
    port.set_event_handler([&] { ++events; });
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    const std::vector<std::uint8_t> bytes{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    pty.write(bytes);
    ASSERT_TRUE(pump_until([&] { return events > 0; }));

    EXPECT_LT(wakeups_within(pump, 200), 20);
    EXPECT_EQ(events, 1);
    // Once the link makes room the bytes are all there, in order.
    std::vector<std::uint8_t> later;
    std::uint8_t b;
    while (port.read_byte(b)) later.push_back(b);
    EXPECT_EQ(later, bytes);
}

// The device behind COM3 is reached through a symlink that the test points
// at one pseudo-terminal after another, as udev names a USB adapter.
class ReplugTest : public NotifiedTtyPortTest {
protected:
    ReplugTest() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivro_replug_XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir = tmpl;
        link = (dir / "com3").string();
        store.set("ports", "COM3", link);
        port.set_event_handler([this] {
            ++events;
            std::uint8_t b;
            while (port.read_byte(b)) received.push_back(b);
        });
    }
    ~ReplugTest() override { std::filesystem::remove_all(dir); }
    void plug(const PtyPair& p) {
        std::filesystem::remove(link);
        std::filesystem::create_symlink(p.slave_path(), link);
    }
    void unplug() { std::filesystem::remove(link); }

    std::filesystem::path dir;
    std::string link;
    int events = 0;
    std::vector<std::uint8_t> received;
};

TEST_F(ReplugTest, HangUpClosesThePortUntilTheDeviceIsBack) {
    plug(pty);
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    pty.close_master();
    unplug();
    EXPECT_TRUE(pump_until([&] { return port.state() == PortState::Gone; }));
    EXPECT_TRUE(port.comes_back_by_itself());
    EXPECT_FALSE(port.is_open());
    // Waiting for the device costs a look once a second, nothing more.
    EXPECT_LT(wakeups_within(pump, 300), 5);
    std::uint8_t b;
    EXPECT_FALSE(port.read_byte(b));
    port.write_byte(1);
    port.discard_input();

    PtyPair again;
    const int before = events;
    plug(again);
    ASSERT_TRUE(pump_until([&] { return port.is_open(); }));
    EXPECT_GT(events, before);
    again.write({0x42});
    EXPECT_TRUE(pump_until([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::uint8_t>{0x42});
    port.write_byte(0x43);
    EXPECT_EQ(again.read(1, 1000), std::vector<std::uint8_t>{0x43});
}

// Named by its own node, a pseudo-terminal whose far end closed is gone for
// good: the next terminal opened on the machine gets its number, and that one
// is someone else's.
TEST_F(NotifiedTtyPortTest, PseudoTerminalNamedByItsNodeIsNotTakenWhenItsNumberComesAgain) {
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    const std::string name = pty.slave_path();
    const auto next = device_gone_and_its_number_given_again(pty);
    if (next.empty()) GTEST_SKIP() << name << " was not given out again";
    EXPECT_FALSE(port.comes_back_by_itself());
    wakeups_within(pump, 1300);  // the folder's events and a look once a second
    EXPECT_EQ(port.state(), PortState::Gone);
    posix::TtyPort terminal;
    EXPECT_EQ(terminal.open(name, "9600,N,8,1"), PortOpen::Ok) << terminal.last_error_text();
    terminal.close();

    // Chosen again from the menu, it opens.
    EXPECT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
}

TEST_F(ReplugTest, DeviceMissingAtOpenIsOpenedOnceItAppears) {
    EXPECT_EQ(port.open(), PortOpen::NoSuchPort);
    EXPECT_EQ(port.state(), PortState::Gone);
    EXPECT_NE(port.last_error_text().find(link), std::string::npos) << port.last_error_text();
    QTimer::singleShot(100, [&] { plug(pty); });
    ASSERT_TRUE(pump_until([&] { return port.is_open(); }));
    EXPECT_GT(events, 0);
    pty.write({7});
    EXPECT_TRUE(pump_until([&] { return !received.empty(); }));
}

// A device side that ends without removing its link leaves it leading to the
// old number; only a link made anew leads to the device again.
TEST_F(ReplugTest, LinkLeftBehindDoesNotLeadToTheNextTerminalWithItsNumber) {
    plug(pty);
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    const auto next = device_gone_and_its_number_given_again(pty);
    if (next.empty()) GTEST_SKIP() << pty.slave_path() << " was not given out again";
    EXPECT_TRUE(port.comes_back_by_itself());
    wakeups_within(pump, 1300);
    EXPECT_EQ(port.state(), PortState::Gone);

    plug(*next.back());  // the same target, through a link made anew
    ASSERT_TRUE(pump_until([&] { return port.is_open(); }));
}

TEST_F(ReplugTest, NodeRemovedOrGivenToAnotherDeviceIsGone) {
    plug(pty);
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    unplug();  // the far end is still there, the name is not
    ASSERT_TRUE(pump_until([&] { return port.state() == PortState::Gone; }));

    PtyPair second, third;
    plug(second);
    ASSERT_TRUE(pump_until([&] { return port.is_open(); }));
    plug(third);  // the name now leads elsewhere: that is where the device is
    ASSERT_TRUE(pump_until([&] { return port.state() == PortState::Gone || port.device_path().empty(); }));
    ASSERT_TRUE(pump_until([&] { return port.is_open(); }));
    port.write_byte(0x44);
    EXPECT_EQ(third.read(1, 1000), std::vector<std::uint8_t>{0x44});

    // A port the program closed stays closed, whatever comes.
    port.close();
    unplug();
    plug(second);
    wakeups_within(pump, 300);
    EXPECT_EQ(port.state(), PortState::Closed);
}

TEST_F(NotifiedTtyPortTest, OnlyUsbAdapterStandsInForAMissingUnmappedPort) {
    // COM12 is /dev/ttyACM3 unless the store maps it; its own device must be missing.
    if (std::filesystem::exists(posix::default_device_path(12))) GTEST_SKIP() << "this machine has /dev/ttyACM3";
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivro_by_id_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path by_id = tmpl;
    PtyPair second;
    const struct {
        const char* what;
        int adapters;
        bool mapped;
        bool stands_in;
    } cases[] = {
        {"one adapter", 1, false, true},
        {"two adapters: which one would be a guess", 2, false, false},
        {"port mapped by the user: the user's choice holds", 1, true, false},
        {"no adapter", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(by_id);
        std::filesystem::create_directory(by_id);
        if (c.adapters >= 1) std::filesystem::create_symlink(pty.slave_path(), by_id / "usb-Maker_A1-if00-port0");
        if (c.adapters >= 2) std::filesystem::create_symlink(second.slave_path(), by_id / "usb-Maker_B2-if00-port0");
        kivro::test::MemorySettingsStore own;
        if (c.mapped) own.set("ports", "COM12", "/dev/kivro-no-such-device");
        NotifiedTtyPort usb(own, {.usb_adapters = by_id.string()});
        usb.set_port_number(12);
        EXPECT_EQ(usb.open(), c.stands_in ? PortOpen::Ok : PortOpen::NoSuchPort);
        EXPECT_EQ(usb.stand_in_device(), c.stands_in ? (by_id / "usb-Maker_A1-if00-port0").string() : "");
        if (c.stands_in) {
            usb.write_byte(0x45);
            EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{0x45});
        }
        usb.close();
    }
    std::filesystem::remove_all(by_id);
}

TEST_F(NotifiedTtyPortTest, CtsChangeWakesTheEventProcessingWithoutPolling) {
    test::FakeSerialDriver driver;
    NotifiedTtyPort lines(store, {.driver = &driver});
    lines.set_port_number(kPort);
    int events = 0;
    lines.set_event_handler([&] { ++events; });
    ASSERT_EQ(lines.open(), PortOpen::Ok) << lines.last_error_text();
    ASSERT_TRUE(lines.has_modem_lines());

    lines.set_cts_watch(true);
    EXPECT_TRUE(lines.cts_waits_in_driver());
    // Nothing changes: the line is looked at only by the occasional guard. A
    // poll every millisecond would wake about 500 times in these 500 ms; the
    // bound is far above the guard's few looks so that a loaded machine, which
    // stretches the 500 ms, cannot make it fail.
    const int reads = driver.line_reads;
    EXPECT_LT(wakeups_within(pump, 500), 50);
    EXPECT_LT(driver.line_reads - reads, 50);
    EXPECT_EQ(events, 0);
    for (int i = 1; i <= 3; ++i) {
        driver.toggle_cts();
        ASSERT_TRUE(pump_until([&] { return events == i; }));
        EXPECT_EQ(lines.cts(), driver.cts());
    }
    // Not watched: changes raise nothing.
    lines.set_cts_watch(false);
    driver.toggle_cts();
    wakeups_within(pump, 100);
    EXPECT_EQ(events, 3);

    // Closing ends the helper thread although it blocks in the driver; the
    // port is free again at once.
    lines.close();
    EXPECT_FALSE(lines.cts_waits_in_driver());
    EXPECT_EQ(posix::probe_port(store, kPort), PortOpen::Ok);
}

TEST_F(NotifiedTtyPortTest, DriverWithoutTheLineWaitIsPolledAsBefore) {
    test::FakeSerialDriver driver;
    driver.refuse_wait = ENOTTY;
    NotifiedTtyPort lines(store, {.driver = &driver});
    lines.set_port_number(kPort);
    int events = 0;
    lines.set_event_handler([&] { ++events; });
    ASSERT_EQ(lines.open(), PortOpen::Ok) << lines.last_error_text();
    lines.set_cts_watch(true);
    ASSERT_TRUE(pump_until([&] { return !lines.cts_waits_in_driver(); }));
    QTimer::singleShot(20, [&] { driver.toggle_cts(); });
    EXPECT_TRUE(pump_until([&] { return events == 1; }));
}

TEST_F(NotifiedTtyPortTest, PseudoTerminalLinesAreHarmless) {
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    EXPECT_FALSE(port.has_modem_lines());
    port.set_rts(!port.rts());
    EXPECT_FALSE(port.cts());
    // Without modem lines there is nothing to poll: the watch adds no wake-ups.
    port.set_cts_watch(true);
    EXPECT_LT(wakeups_within(pump, 200), 20);
    port.set_cts_watch(false);
    port.write_byte(0x33);
    EXPECT_EQ(pty.read(1, 1000), std::vector<std::uint8_t>{0x33});
}

TEST_F(NotifiedTtyPortTest, HeldPortCannotBeOpenedAgain) {
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    EXPECT_EQ(port.open(), PortOpen::Busy);
    EXPECT_TRUE(port.is_open());

    NotifiedTtyPort second(store);
    second.set_port_number(kPort);
    EXPECT_EQ(second.open(), PortOpen::Busy);
    EXPECT_NE(second.last_error_text().find(pty.slave_path()), std::string::npos) << second.last_error_text();
    EXPECT_EQ(posix::probe_port(store, kPort), PortOpen::Busy);

    port.close();
    EXPECT_EQ(posix::probe_port(store, kPort), PortOpen::Ok);
    EXPECT_EQ(second.open(), PortOpen::Ok) << second.last_error_text();
}

TEST_F(NotifiedTtyPortTest, PortWithoutDeviceIsNoSuchPort) {
    store.set("ports", "COM7", "/dev/kivro-no-such-device");
    port.set_port_number(7);
    EXPECT_EQ(port.open(), PortOpen::NoSuchPort);
    EXPECT_NE(port.last_error_text().find("/dev/kivro-no-such-device"), std::string::npos);
    port.set_port_number(17);
    EXPECT_EQ(port.open(), PortOpen::NoSuchPort);
    EXPECT_EQ(port.last_error_text(), "COM17: keine solche Schnittstelle");
    EXPECT_FALSE(port.is_open());
    // A closed port swallows the link's calls.
    std::uint8_t b;
    port.write_byte(1);
    EXPECT_FALSE(port.read_byte(b));
    port.discard_input();
    port.set_cts_watch(true);
    EXPECT_FALSE(port.cts());
}

TEST_F(NotifiedTtyPortTest, PortChangeFromWithinTheReceiveEvent) {
    // A menu action run by a wait inside the handler closes and reopens the port.
    PtyPair other;
    store.set("ports", "COM4", other.slave_path());
    bool switched = false;
    std::vector<std::uint8_t> received;
    port.set_event_handler([&] {
        std::uint8_t b;
        while (port.read_byte(b)) received.push_back(b);
        if (!switched) {
            switched = true;
            port.close();
            port.set_port_number(4);
            ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
        }
    });
    ASSERT_EQ(port.open(), PortOpen::Ok) << port.last_error_text();
    pty.write({1});
    ASSERT_TRUE(pump_until([&] { return switched; }));
    other.write({2});
    EXPECT_TRUE(pump_until([&] { return received.size() >= 2; }));
    EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
}  // namespace kivro::platform::qt
