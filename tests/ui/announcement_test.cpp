// SPDX-License-Identifier: GPL-3.0-or-later
// A status change reaches a screen reader as a notification that appears,
// while the focus stays where it is. Qt passes accessibility events on only
// while a screen reader could listen, so this runs on a private X server in a
// private D-Bus session with the accessibility bus (tests/support/a11y_session.sh).
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <vector>

#include "window_fixture.h"

namespace kivro::test {
namespace {

// While it lives, every notification that appears is recorded with its name,
// as the screen reader would be told.
class ShownNotifications {
public:
    ShownNotifications() {
        self_ = this;
        previous_ = QAccessible::installUpdateHandler(&record);
    }
    ~ShownNotifications() {
        QAccessible::installUpdateHandler(previous_);
        self_ = nullptr;
    }
    ShownNotifications(const ShownNotifications&) = delete;
    ShownNotifications& operator=(const ShownNotifications&) = delete;

    std::vector<std::string> names;
    std::function<void(const std::string&)> on_shown;

private:
    static void record(QAccessibleEvent* event) {
        if (event->type() != QAccessible::ObjectShow) return;
        QAccessibleInterface* i = event->accessibleInterface();
        if (!i || i->role() != QAccessible::Notification) return;
        self_->names.push_back(i->text(QAccessible::Name).toStdString());
        if (self_->on_shown) self_->on_shown(self_->names.back());
    }
    static inline ShownNotifications* self_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};

struct AnnouncementTest : WindowFixture {
    void SetUp() override {
        // Qt switches its accessibility on once it has found the bus.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "accessibility is off: run through tests/support/a11y_session.sh";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget* file_list() const { return window.control(QStringLiteral("AuswahlDatei")); }
};

// The real link through the main loop: the device connects, then falls
// silent. Each change of the status appears as a new notification named with
// the status; the same status written again on each connection attempt is not
// announced again; the file list keeps the focus throughout.
TEST_F(AnnouncementTest, LinkChangesAppearAsNotificationsAndTheFocusStays) {
    store.values["global/sw_hs"] = "true";
    window.load();
    file_list()->setFocus();
    world.run_device([](sim::DeviceLink& l) {
        sim::Device d(l);
        d.sw_hs = true;
        if (!d.accept_connection(20000)) throw std::runtime_error("no connection");
        if (!d.send_ready()) throw std::runtime_error("ready not acknowledged");
        l.sleep_ms(15000);  // silent: the PC gives the link up and waits
    });
    world.on_device_finished([this] { core->quit(); });
    ShownNotifications shown;
    std::vector<QWidget*> focus_at_each;
    shown.on_shown = [&](const std::string&) { focus_at_each.push_back(window.focusWidget()); };
    QSignalSpy finished(&window, &ui::MainWindow::finished);
    window.show_and_run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 30000));

    ASSERT_GE(shown.names.size(), 2u);
    EXPECT_EQ(shown.names[shown.names.size() - 2], "Status: Verbindung aktiv");
    EXPECT_EQ(shown.names.back(), "Status: PC wartet");
    for (std::size_t k = 1; k < shown.names.size(); ++k) EXPECT_NE(shown.names[k], shown.names[k - 1]);
    for (QWidget* f : focus_at_each) EXPECT_EQ(f, file_list());
}

TEST_F(AnnouncementTest, APortThatFailsIsAnnouncedWithItsCause) {
    ShownNotifications shown;
    world.set_open_result(platform::PortOpen::AccessDenied);
    window.port_entry(4)->trigger();
    ASSERT_EQ(shown.names.size(), 1u);
    EXPECT_EQ(shown.names[0].rfind("Status: kein Zugriff auf COM5: ", 0), 0u) << shown.names[0];
    EXPECT_EQ(shown.names[0], status().toStdString());
    // The same failure again is the same status: nothing new to say.
    window.port_entry(4)->trigger();
    EXPECT_EQ(shown.names.size(), 1u);
}

}  // namespace
}  // namespace kivro::test
