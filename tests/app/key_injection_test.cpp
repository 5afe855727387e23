// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/key_injection.h"

#include <gtest/gtest.h>

namespace kivro::app {
namespace {

TEST(KeyInjection, TheSessionFromQtsPlatformAndTheEnvironment) {
    struct Case {
        const char* qt_platform;
        const char* session_type;
        const char* wayland_display;
        const char* x_display;
        Session expected;
    };
    const Case cases[] = {
        {"xcb", "x11", "", ":0", Session::X11},
        {"xcb", "", "", ":1", Session::X11},
        // Qt on Xwayland in a Wayland session: keys through the X server reach X programs only.
        {"xcb", "wayland", "wayland-0", ":0", Session::Wayland},
        {"wayland", "wayland", "wayland-0", ":0", Session::Wayland},
        {"wayland", "", "/run/user/1000/wayland-1", "", Session::Wayland},
        {"offscreen", "x11", "", ":0", Session::None},
        {"", "tty", "", "", Session::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session_of(c.qt_platform, c.session_type, c.wayland_display, c.x_display), c.expected)
            << c.qt_platform << " " << c.session_type << " " << c.wayland_display << " " << c.x_display;
}

TEST(KeyInjection, ChoosesTheWayTheSessionOffers) {
    const InjectionOffers all{.xtest = true, .virtual_keyboard = true, .uinput = true, .uinput_problem = {}};
    const InjectionOffers only_uinput{.uinput = true, .uinput_problem = {}};
    const InjectionOffers kwin{.kwin_fake_input = true, .uinput = true, .uinput_problem = {}};
    const InjectionOffers no_access{.uinput_problem = "kein Zugriff auf /dev/uinput (udev-Regel der Installation, dann neu anmelden)"};
    struct Case {
        const char* what;
        Session session;
        InjectionOffers offers;
        InjectionChoice expected;
    };
    const Case cases[] = {
        {"X11", Session::X11, all, {KeyInjection::XTest, ""}},
        {"X11 without XTest", Session::X11, only_uinput, {KeyInjection::Uinput, ""}},
        {"Wayland with virtual keyboards (sway)", Session::Wayland, all, {KeyInjection::VirtualKeyboard, ""}},
        {"Wayland with KWin's fake input (Plasma)", Session::Wayland, kwin, {KeyInjection::KwinFakeInput, ""}},
        {"Wayland without them (GNOME)", Session::Wayland, only_uinput, {KeyInjection::Uinput, ""}},
        {"Wayland without them, uinput closed", Session::Wayland, no_access,
         {KeyInjection::None, "kein Zugriff auf /dev/uinput (udev-Regel der Installation, dann neu anmelden)"}},
        {"X11 without XTest, no uinput device", Session::X11, {}, {KeyInjection::None, "kein /dev/uinput"}},
        {"no display", Session::None, all, {KeyInjection::None, "keine grafische Sitzung"}},
    };
    for (const auto& c : cases) {
        const InjectionChoice got = choose_key_injection(c.session, c.offers);
        EXPECT_EQ(got.way, c.expected.way) << c.what;
        EXPECT_EQ(got.reason, c.expected.reason) << c.what;
    }
}

// Without a session the program types nowhere, whatever the machine offers:
// a program on the offscreen platform must not type into the desktop it was
// started from.
TEST(KeyInjection, WithoutASessionTheInjectorIsUnavailableAndSaysWhy) {
    const ChosenInjector chosen = make_key_injector(Session::None, {});
    ASSERT_TRUE(chosen.injector);
    EXPECT_EQ(chosen.way, KeyInjection::None);
    EXPECT_FALSE(chosen.injector->available());
    EXPECT_EQ(chosen.injector->unavailable_reason(), "keine grafische Sitzung");
    const platform::KeyAction a{.character = U'a'};
    EXPECT_FALSE(chosen.injector->send_keys({&a, 1}));
}

}  // namespace
}  // namespace kivro::app
