// SPDX-License-Identifier: GPL-3.0-or-later
// Typing through the desktop's RemoteDesktop portal, on a private session
// bus: through the real xdg-desktop-portal of the distribution, which hands
// the calls to a stand-in for the desktop's part (a portal backend that
// plays the PC user's dialog and writes down every call it gets), and
// through a stand-in for a newer portal than the distribution's, which keeps
// a grant when handed its restore token. Every wait runs the event
// processing, as the program's own do; the time limits are guards against a
// hang, never measurements.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "other_programs.h"
#include "platform/portal/portal_key_injector.h"
#include "platform/qt/qt_event_pump.h"
#include "temp_dir.h"
#include "text_files.h"

namespace kivro::platform::portal {
namespace {

using namespace std::chrono_literals;
using test::ChildOptions;

constexpr const char* kBackendName = "org.freedesktop.impl.portal.desktop.kivrotest";

// A private session bus with the portal's parts on it, each started by the
// test, none by the bus.
class PortalBus {
public:
    ~PortalBus() {
        connection_.reset();
        QDBusConnection::disconnectFromBus(name_);
        if (in_ >= 0) ::close(in_);
        test::end_child(frontend_);
        test::end_child(standin_);
        test::end_child(bus_);
    }

    // Empty on success, else why not (starting with "no " when a program is
    // not installed).
    std::string start() {
        const std::string daemon = test::find_program("dbus-daemon");
        if (daemon.empty()) return "no dbus-daemon; scripts/install-deps.sh --test installs it";
        address_ = "unix:path=" + dir_.path + "/bus";
        std::ofstream(dir_.path + "/bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
            << address_
            << "</listen><policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
               "</policy></busconfig>\n";
        bus_ = test::start_child({daemon, "--nofork", "--config-file=" + dir_.path + "/bus.conf"},
                                 {.out_file = dir_.path + "/bus.log", .err_file = dir_.path + "/bus.log"});
        if (bus_ <= 0 || !test::wait_until([&] { return std::filesystem::exists(dir_.path + "/bus"); }, 10s))
            return "the session bus did not start:\n" + test::read_text(dir_.path + "/bus.log");
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address_), name_));
        return connection_->isConnected() ? "" : "no connection to the private bus";
    }

    // The stand-in (standin_portal.py ROLE WHAT ANSWER), once it is on the bus.
    std::string start_standin(const std::string& role, const std::string& what, const std::string& answer) {
        // The system's Python, which has the D-Bus bindings (python3-dbus).
        const std::string python = "/usr/bin/python3";
        if (::access(python.c_str(), X_OK) != 0) return "no python3";
        standin_ = test::start_child({python, KIVRO_STANDIN_PORTAL, role, what, answer},
                                     {.env = {"DBUS_SESSION_BUS_ADDRESS=" + address_},
                                      .out_file = log_,
                                      .err_file = dir_.path + "/standin.err",
                                      .in_pipe = &in_});
        if (!wait_for([&] { return lines().size() == 1; }, 20s))
            return "the stand-in did not start:\n" + test::read_text(dir_.path + "/standin.err");
        return {};
    }

    // The distribution's xdg-desktop-portal, finding the stand-in backend
    // through a portal file of the test's own (none: `with_backend` false).
    std::string start_frontend(bool with_backend) {
        const std::string frontend = "/usr/libexec/xdg-desktop-portal";
        if (::access(frontend.c_str(), X_OK) != 0)
            return "no xdg-desktop-portal; scripts/install-deps.sh --test installs it";
        const std::string portals = dir_.path + "/portals";
        std::filesystem::create_directory(portals);
        if (with_backend)
            std::ofstream(portals + "/kivrotest.portal")
                << "[portal]\nDBusName=" << kBackendName
                << "\nInterfaces=org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=kivrotest\n";
        frontend_ = test::start_child({frontend, "--replace"},
                                      {.env = {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_DESKTOP_PORTAL_DIR=" + portals,
                                               "XDG_CURRENT_DESKTOP=kivrotest", "WAYLAND_DISPLAY=", "DISPLAY="},
                                       .out_file = dir_.path + "/frontend.log",
                                       .err_file = dir_.path + "/frontend.log"});
        const bool up = wait_for(
            [&] { return connection_->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")); },
            20s);
        return up ? "" : "xdg-desktop-portal did not come up:\n" + test::read_text(dir_.path + "/frontend.log");
    }

    // The bus, the stand-in backend answering `answer` and the distribution's
    // portal in front of it.
    std::string start_with_backend(const std::string& answer) {
        std::string why = start();
        if (why.empty()) why = start_standin("backend", kBackendName, answer);
        if (why.empty()) why = start_frontend(true);
        return why;
    }

    QDBusConnection& connection() { return *connection_; }
    EventPump& pump() { return pump_; }

    // Runs the event processing until `done`, looking at least every 20 ms
    // (the stand-in writes to a file, which wakes nobody).
    template <typename Pred>
    bool wait_for(Pred done, std::chrono::milliseconds limit) {
        const auto end = pump_.now() + limit;
        while (!done()) {
            if (pump_.now() >= end) return false;
            pump_.wait_events_until(std::min(end, pump_.now() + 20ms));
        }
        return true;
    }

    // What the stand-in got, a line each ("ready" first).
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream text(test::read_text(log_));
        for (std::string line; std::getline(text, line);) out.push_back(line);
        return out;
    }
    // The stand-in's lines once it has written `line`.
    std::vector<std::string> lines_up_to(const std::string& line) {
        wait_for([&] { return !lines().empty() && lines().back() == line; }, 20s);
        return lines();
    }
    // The PC user at the dialog, or the desktop's own controls.
    void tell_standin(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string frontend_log() const { return test::read_text(dir_.path + "/frontend.log"); }

private:
    test::TempDir dir_;
    std::string log_ = dir_.path + "/standin.log";
    std::string address_;
    QString name_ = QStringLiteral("kivro-portal-test");
    pid_t bus_ = -1, standin_ = -1, frontend_ = -1;
    int in_ = -1;
    std::unique_ptr<QDBusConnection> connection_;
    qt::QtEventPump pump_;
};

#define START_OR_SKIP(what)                             \
    if (const std::string why = (what); !why.empty()) { \
        if (why.starts_with("no ")) GTEST_SKIP() << why; \
        FAIL() << why;                                   \
    }

const uinput::FoundLayout kUs{{"us", ""}, "INI"};

std::unique_ptr<PortalKeyInjector> open_injector(PortalBus& bus, RestoreToken token = {}) {
    return PortalKeyInjector::open(kUs, bus.pump(), std::move(token), bus.connection());
}

// Asks the PC user and waits for the answer; false when none came.
bool ask(PortalBus& bus, PortalKeyInjector& keys) {
    bool answered = false;
    keys.ask_for_leave([&answered] { answered = true; });
    return bus.wait_for([&] { return answered; }, 20s);
}

const std::vector<KeyAction> kTyped{{.character = U'a'}, {.character = U'A'}, {.key = NamedKey::Enter}};
// What the desktop gets for them on a US layout: a, Shift+a, Enter.
const std::vector<std::string> kKeyCodes{"key 30 down", "key 30 up",   "key 42 down", "key 30 down",
                                         "key 30 up",   "key 42 up",   "key 28 down", "key 28 up"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The whole conversation through the distribution's portal: a session, the
// keyboard alone selected, the start with its dialog, and once the PC user
// said yes the layout's key codes, each pressed and released, Shift around.
TEST(PortalKeyInjector, ThroughTheDistributionsPortalTheGrantedSessionTypesTheLayoutsKeys) {
    PortalBus bus;
    START_OR_SKIP(bus.start_with_backend("grant"));
    const auto keys = open_injector(bus);
    // Nobody is asked at start: the dialog waits for the mode.
    EXPECT_EQ(keys->leave(), Leave::Unasked) << keys->unavailable_reason() << "\n" << bus.frontend_log();
    EXPECT_FALSE(keys->available());
    EXPECT_EQ(bus.lines(), std::vector<std::string>{"ready"});

    ASSERT_TRUE(ask(bus, *keys)) << bus.frontend_log();
    EXPECT_EQ(keys->leave(), Leave::Given);
    ASSERT_TRUE(keys->available()) << keys->unavailable_reason();
    EXPECT_EQ(keys->way_of_typing(), "RemoteDesktop-Portal, Tastaturbelegung us aus INI");
    EXPECT_TRUE(keys->send_keys(kTyped));
    EXPECT_EQ(bus.lines_up_to("key 28 up"),
              joined({"ready", "CreateSession", "SelectDevices types=1", "Start", "Dialog granted"}, kKeyCodes))
        << bus.frontend_log();
}

// The PC user says no: nothing types, the reason is said, and the next
// switch-on asks again (in a new session: a signal of the old one, still on
// its way, must not end the new one).
TEST(PortalKeyInjector, ThroughTheDistributionsPortalARefusalTypesNothing) {
    PortalBus bus;
    START_OR_SKIP(bus.start_with_backend("refuse"));
    const auto keys = open_injector(bus);
    ASSERT_TRUE(ask(bus, *keys)) << bus.frontend_log();
    EXPECT_EQ(keys->leave(), Leave::Refused);
    EXPECT_FALSE(keys->available());
    EXPECT_EQ(keys->unavailable_reason(), "Freigabe am PC abgelehnt");
    EXPECT_FALSE(keys->send_keys(kTyped));
    ASSERT_TRUE(ask(bus, *keys));
    EXPECT_EQ(keys->unavailable_reason(), "Freigabe am PC abgelehnt") << bus.frontend_log();
    // Each refused session is closed, not left behind.
    const std::vector<std::string> one_dialog{"CreateSession", "SelectDevices types=1", "Start", "Dialog refused",
                                              "Session.Close"};
    bus.wait_for([&] { return bus.lines().size() == 1 + 2 * one_dialog.size(); }, 20s);
    EXPECT_EQ(bus.lines(), joined(joined({"ready"}, one_dialog), one_dialog));
}

// The dialog stays open as long as the PC user likes, and the program goes
// on meanwhile; once granted it types until the PC user ends the session in
// the desktop's own controls.
TEST(PortalKeyInjector, ThroughTheDistributionsPortalTheDialogWaitsAndTheDesktopMayEndTheSession) {
    PortalBus bus;
    START_OR_SKIP(bus.start_with_backend("hold"));
    const auto keys = open_injector(bus);
    bool answered = false;
    keys->ask_for_leave([&answered] { answered = true; });
    EXPECT_EQ(keys->leave(), Leave::Awaited);
    EXPECT_EQ(bus.lines_up_to("Start").back(), "Start");
    EXPECT_FALSE(keys->send_keys(kTyped));
    EXPECT_FALSE(answered);

    bus.tell_standin("grant");
    ASSERT_TRUE(bus.wait_for([&] { return answered; }, 20s));
    EXPECT_TRUE(keys->send_keys(kTyped));
    EXPECT_EQ(bus.lines_up_to("key 28 up").back(), "key 28 up");

    bus.tell_standin("close");
    ASSERT_TRUE(bus.wait_for([&] { return keys->leave() == Leave::Unasked; }, 20s)) << bus.frontend_log();
    EXPECT_FALSE(keys->available());
    EXPECT_EQ(keys->unavailable_reason(), "Freigabe am PC beendet");
    EXPECT_FALSE(keys->send_keys(kTyped));
}

// Where no portal answers, or one without RemoteDesktop, the way is not
// offered at all and says why.
TEST(PortalKeyInjector, WithoutARemoteDesktopPortalItSaysWhy) {
    struct Case {
        const char* what;
        bool frontend;
        std::string reason;
    };
    const Case cases[] = {
        {"nothing on the bus", false, "kein Desktop-Portal am Sitzungsbus"},
        {"a portal without a RemoteDesktop backend", true, "Desktop-Portal ohne RemoteDesktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortalBus bus;
        START_OR_SKIP(bus.start());
        if (c.frontend) START_OR_SKIP(bus.start_frontend(false));
        const auto keys = open_injector(bus);
        EXPECT_EQ(keys->leave(), Leave::NotNeeded);
        EXPECT_FALSE(keys->available());
        EXPECT_EQ(keys->unavailable_reason(), c.reason);
    }
}

// From the interface's version 2 on the keyboard is selected to persist, the
// token kept from the last grant is handed back, and the new one the start
// gives replaces it; version 1 (the distribution's) hears of neither.
TEST(PortalKeyInjector, ANewerPortalKeepsTheGrantThroughTheRestoreToken) {
    struct Case {
        const char* version;
        std::string kept_before;
        std::string selected;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"2", "", "SelectDevices persist_mode=2 types=1", {"token-1"}},
        {"2", "token-7", "SelectDevices persist_mode=2 restore_token=token-7 types=1", {"token-1"}},
        {"1", "token-7", "SelectDevices types=1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("version ") + c.version + ", kept: " + c.kept_before);
        PortalBus bus;
        START_OR_SKIP(bus.start());
        START_OR_SKIP(bus.start_standin("frontend", c.version, "grant"));
        std::vector<std::string> kept;
        const auto keys = open_injector(bus, {c.kept_before, [&kept](const std::string& t) { kept.push_back(t); }});
        ASSERT_EQ(keys->leave(), Leave::Unasked) << keys->unavailable_reason();
        ASSERT_TRUE(ask(bus, *keys));
        ASSERT_TRUE(keys->available()) << keys->unavailable_reason();
        EXPECT_TRUE(keys->send_keys(kTyped));
        EXPECT_EQ(bus.lines_up_to("key 28 up"),
                  joined({"ready", "CreateSession", c.selected, "Start", "Dialog granted"}, kKeyCodes));
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
}  // namespace kivro::platform::portal

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
