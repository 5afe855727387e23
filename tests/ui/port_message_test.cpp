// SPDX-License-Identifier: GPL-3.0-or-later
// The box "kein Zugriff auf COM<n>" holds nothing up: start-up goes on, the
// main loop starts with the box still open (nobody may be there to press OK,
// as on a platform without a screen), another port can be chosen meanwhile,
// and a port that opens, chosen or by itself, takes the out-of-date box away.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace kivro::test {
namespace {

// The fake port as a port whose device can be missing: Gone until it is
// plugged in, then it opens by itself and raises an event, as the real port
// does when its device comes back.
class PluggablePort : public platform::SerialPort {
public:
    explicit PluggablePort(platform::SerialPort& inner) : inner_(inner) {}
    void unplug() { present_ = false; }
    void plug() {
        present_ = true;
        if (!waiting_) return;
        waiting_ = false;
        if (inner_.open() == platform::PortOpen::Ok && on_event_) on_event_();
    }

    platform::PortOpen open() override {
        if (present_) return inner_.open();
        waiting_ = true;
        return platform::PortOpen::NoSuchPort;
    }
    void close() override {
        waiting_ = false;
        inner_.close();
    }
    platform::PortState state() const override { return waiting_ ? platform::PortState::Gone : inner_.state(); }
    void set_event_handler(std::function<void()> on_event) override {
        on_event_ = on_event;
        inner_.set_event_handler(std::move(on_event));
    }

    void set_port_number(int n) override { inner_.set_port_number(n); }
    int port_number() const override { return inner_.port_number(); }
    void set_settings(std::string_view settings) override { inner_.set_settings(settings); }
    bool is_open() const override { return inner_.is_open(); }
    std::string last_error_text() const override { return present_ ? inner_.last_error_text() : "no device"; }
    void write_byte(std::uint8_t b) override { inner_.write_byte(b); }
    bool read_byte(std::uint8_t& b) override { return inner_.read_byte(b); }
    void discard_input() override { inner_.discard_input(); }
    bool rts() const override { return inner_.rts(); }
    void set_rts(bool on) override { inner_.set_rts(on); }
    bool cts() const override { return inner_.cts(); }
    void set_cts_watch(bool on) override { inner_.set_cts_watch(on); }

private:
    platform::SerialPort& inner_;
    bool present_ = true;
    bool waiting_ = false;
    std::function<void()> on_event_;
};

// The main window with its own Qt message box as the core's.
struct PortMessageTest : ::testing::Test {
    sim::FakeWorld world;
    PluggablePort port{world.pc_port()};
    MemorySettingsStore store;
    StubDriveList drives;
    StubFolderList folders;
    StubFileList files{{"brief.kvr"}};
    ui::MainWindow window;
    std::unique_ptr<core::KivroCore> core;

    PortMessageTest() {
        core = std::make_unique<core::KivroCore>(core::PlatformBundle{port, world.pump(), world.clock(),
                                                                      window.session_events(), store, drives, folders,
                                                                      files, real_file_system()});
        window.attach(*core, [](int) { return platform::PortOpen::Ok; });
    }
    ~PortMessageTest() override {
        window.qt_message_box().dismiss();
        window.hide();
    }
    QMessageBox* box() { return window.qt_message_box().box(); }
};

TEST_F(PortMessageTest, StartUpGoesOnAndTheMainLoopStartsWithTheBoxOpen) {
    world.set_open_result(platform::PortOpen::AccessDenied);
    window.load();  // returns: nothing waits for OK
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->isVisible());
    EXPECT_FALSE(box()->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box()->text(), QString::fromUtf8("kein Zugriff auf COM1\nfake port\nBitte wählen Sie einen anderen Anschluss!"));
    ASSERT_EQ(box()->buttons().size(), 1);
    EXPECT_EQ(box()->standardButton(box()->buttons().at(0)), QMessageBox::Ok);

    // A quit action (Ctrl-C in the terminal comes to the same) before anybody
    // pressed OK: the main loop runs, ends and stores the settings.
    core->quit();
    window.show_and_run();
    QTRY_VERIFY(window.has_finished());
    EXPECT_TRUE(window.main_loop_started());
    EXPECT_EQ(store.values["global/com_num"], "1");
}

TEST_F(PortMessageTest, AnotherFailureRenewsTheOneBoxAndAPortThatOpensTakesItAway) {
    world.set_open_result(platform::PortOpen::AccessDenied);
    window.load();
    window.port_entry(2)->trigger();  // COM3 fails as well
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);
    EXPECT_EQ(box()->text(), QString::fromUtf8("kein Zugriff auf COM3\nfake port\nBitte wählen Sie einen anderen Anschluss!"));

    world.set_open_result(platform::PortOpen::Ok);
    window.port_entry(3)->trigger();
    EXPECT_TRUE(world.pc_port().is_open());
    QTRY_COMPARE(box(), nullptr);
}

TEST_F(PortMessageTest, APortWhoseDeviceComesBackTakesTheBoxAway) {
    port.unplug();
    window.load();
    ASSERT_NE(box(), nullptr);
    ASSERT_EQ(port.state(), platform::PortState::Gone);
    // The device is plugged in a second into the session, which is ended a
    // second later; no device answers meanwhile.
    bool open_when_plugged = false;
    world.ticks().set_tick_handler([&] {
        if (world.now_ms() == 1000) {
            open_when_plugged = box() != nullptr && box()->isVisible();
            port.plug();
        }
        if (world.now_ms() >= 2000) core->quit();
    });
    core->run();
    EXPECT_TRUE(open_when_plugged);
    EXPECT_TRUE(world.pc_port().is_open());
    EXPECT_TRUE(box() == nullptr || box()->isHidden());
}

TEST_F(PortMessageTest, OkClosesTheBox) {
    world.set_open_result(platform::PortOpen::AccessDenied);
    window.load();
    ASSERT_NE(box(), nullptr);
    QTest::mouseClick(box()->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_COMPARE(box(), nullptr);
    EXPECT_FALSE(world.pc_port().is_open());
}

}  // namespace
}  // namespace kivro::test
