/*
 * Tests the Qt serial port against a pseudo-terminal pair: the fixture maps COM3 in its settings
 * store to the pty's slave path, and the port looks its device up in that store when opened. Each
 * test drives the Qt event processing through wait_events, guarded by a Watchdog timer, so an
 * event that never comes fails the test instead of hanging it. Received bytes reach the test
 * through the event handler, which drains them with read_byte, and written bytes are read back
 * from the pty's master side. Several tests count wake-ups within 200 ms to show that unread
 * bytes, a hang-up or a CTS watch do not keep the event loop spinning.
 */
#include "platform/qt/qt_serial_port.h"

#include <QTimer>

#include <gtest/gtest.h>

#include "map_store.h"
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
        // The flag is set from the timer's timeout, so it changes only while Qt events are
        // processed; with timer_ as context the connection ends when the Watchdog is destroyed.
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
    // Each wait_events call returns after events have been handled; on an idle pump the watchdog's
    // own timeout ends the last wait, so the count stays near 1, while a pump kept busy returns it
    // high.
    Watchdog dog(ms);
    int n = 0;
    while (!dog.fired()) {
        pump.wait_events();
        ++n;
    }
    return n;
}

class QtSerialPortTest : public ::testing::Test {
protected:
    static constexpr int kPort = 3;

    QtSerialPortTest() {
        store.set("ports", "COM3", pty.slave_path());
        // Port 3 makes open look up the "COM3" entry set just above.
        port.set_port_number(kPort);
    }

    // Runs the event processing until `done` or the watchdog.
    template <class Done>
    bool pump_until(Done done, int ms = 5000) {
        Watchdog dog(ms);
        while (!done() && !dog.fired()) pump.wait_events();
        // Checked once more, so a condition that became true in the same pass as the watchdog
        // still counts as success.
        return done();
    }

    PtyPair pty;
    test::MapStore store;
    // Declared after pty and store, so both exist when the port is built with the store and both
    // outlive it.
    QtSerialPort port{store};
    QtEventPump pump;
};

TEST_F(QtSerialPortTest, EveryByteValuePassesUnchangedBothWays) {
    std::vector<std::uint8_t> received;
    // Each event may stand for several bytes, so the handler drains everything that is available.
    port.set_event_handler([&] {
        std::uint8_t b;
        while (port.read_byte(b)) received.push_back(b);
    });
    port.set_settings("115200,N,8,1");
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();

    const auto bytes = all_byte_values();
    pty.write(bytes);
    EXPECT_TRUE(pump_until([&] { return received.size() >= bytes.size(); }));
    EXPECT_EQ(received, bytes);

    for (std::uint8_t b : bytes) port.write_byte(b);
    // The pty must return every value unchanged within 1000 ms, so the port must not translate or
    // drop any byte on the way out.
    EXPECT_EQ(pty.read(bytes.size(), 1000), bytes);
}

TEST_F(QtSerialPortTest, WaitEventsWakesOnReceivedBytes) {
    int events = 0;
    port.set_event_handler([&] { ++events; });
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
    // The write comes 10 ms later, once the pump is already asleep in wait_events, so the arriving
    // byte itself has to wake it.
    QTimer::singleShot(10, [&] { pty.write({0x41}); });
    EXPECT_TRUE(pump_until([&] { return events > 0; }));
    std::uint8_t b = 0;
    EXPECT_TRUE(port.read_byte(b));
    EXPECT_EQ(b, 0x41);
}

TEST_F(QtSerialPortTest, BytesTheLinkLeavesUnreadDoNotKeepThePumpBusy) {
    // A link whose ring is full takes nothing from the event.
    int events = 0;
    // This handler reads nothing, so all ten bytes stay pending after the first event.
    port.set_event_handler([&] { ++events; });
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
    const std::vector<std::uint8_t> bytes{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    pty.write(bytes);
    ASSERT_TRUE(pump_until([&] { return events > 0; }));

    // Fewer than 20 wake-ups in 200 ms and still exactly one event: pending bytes must not fire
    // the handler again on every pass of the loop.
    EXPECT_LT(wakeups_within(pump, 200), 20);
    EXPECT_EQ(events, 1);
    // Once the link makes room the bytes are all there, in order.
    std::vector<std::uint8_t> later;
    std::uint8_t b;
    while (port.read_byte(b)) later.push_back(b);
    EXPECT_EQ(later, bytes);
}

TEST_F(QtSerialPortTest, HangUpDoesNotKeepThePumpBusy) {
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
    // Closing the master side hangs up the slave that the port holds open.
    pty.close_master();
    EXPECT_TRUE(pump_until([&] { return port.hung_up(); }));
    // Once the hang-up is seen, the port must stop waking the pump for the dead descriptor.
    EXPECT_LT(wakeups_within(pump, 200), 20);

    std::uint8_t b;
    // A hung-up port that is still open returns nothing and takes these calls without failing;
    // only close clears hung_up.
    EXPECT_FALSE(port.read_byte(b));
    port.write_byte(1);
    port.discard_input();
    EXPECT_TRUE(port.is_open());
    port.close();
    EXPECT_FALSE(port.hung_up());
}

TEST_F(QtSerialPortTest, PseudoTerminalLinesAreHarmless) {
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
    // A pty has no modem lines, so an RTS change is accepted and cts stays false.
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

TEST_F(QtSerialPortTest, HeldPortCannotBeOpenedAgain) {
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
    // A second open on the same object reports kPortBusy and leaves the first open in place.
    EXPECT_EQ(port.open(), kPortBusy);
    EXPECT_TRUE(port.is_open());

    QtSerialPort second(store);
    second.set_port_number(kPort);
    EXPECT_EQ(second.open(), kPortBusy);
    // A separate object for the same device is refused as well, and its error text names the
    // device path.
    EXPECT_NE(second.last_error_text().find(pty.slave_path()), std::string::npos) << second.last_error_text();
    // probe_port reads the same store and sees the device as busy while it is held and free again
    // once it is closed.
    EXPECT_EQ(posix::probe_port(store, kPort), kPortBusy);

    port.close();
    EXPECT_EQ(posix::probe_port(store, kPort), kPortOk);
    EXPECT_EQ(second.open(), kPortOk) << second.last_error_text();
}

TEST_F(QtSerialPortTest, PortWithoutDeviceIsNoSuchPort) {
    store.set("ports", "COM7", "/dev/kivro-no-such-device");
    port.set_port_number(7);
    EXPECT_EQ(port.open(), kNoSuchPort);
    EXPECT_NE(port.last_error_text().find("/dev/kivro-no-such-device"), std::string::npos);
    port.set_port_number(17);
    EXPECT_EQ(port.open(), kNoSuchPort);
    // COM17 has no entry in the store; the expected text then names only the port number and no
    // device path.
    EXPECT_EQ(port.last_error_text(), "COM17: keine solche Schnittstelle");
    EXPECT_FALSE(port.is_open());
    // A closed port swallows the link's calls.
    std::uint8_t b;
    // On a closed port these calls do nothing, and read_byte and cts report false.
    port.write_byte(1);
    EXPECT_FALSE(port.read_byte(b));
    port.discard_input();
    port.set_cts_watch(true);
    EXPECT_FALSE(port.cts());
}

TEST_F(QtSerialPortTest, PortChangeFromWithinTheReceiveEvent) {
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
            // The port is closed and reopened while its own receive handler is running, so it must
            // give up the old pty's watch and start watching the new device.
            port.close();
            port.set_port_number(4);
            ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
        }
    });
    ASSERT_EQ(port.open(), kPortOk) << port.last_error_text();
    pty.write({1});
    ASSERT_TRUE(pump_until([&] { return switched; }));
    other.write({2});
    EXPECT_TRUE(pump_until([&] { return received.size() >= 2; }));
    // Byte 1 from the first pty and byte 2 from the second arrive once each and in order, so the
    // switch neither lost a byte nor read one twice.
    EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 2}));
}

}  // namespace
}  // namespace kivro::platform::qt
