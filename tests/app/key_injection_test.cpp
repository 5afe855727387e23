// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/key_injection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivro::app {
namespace {

// Each case gives Qt's platform name, the session type, the Wayland display and the X display,
// with the session that is expected.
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
    // A failure prints the four inputs of the case.
    for (const auto& c : cases)
        EXPECT_EQ(session_of(c.qt_platform, c.session_type, c.wayland_display, c.x_display), c.expected)
            << c.qt_platform << " " << c.session_type << " " << c.wayland_display << " " << c.x_display;
    // The program without a window: a Wayland session where one answers,
    // else the console (an X session among it).
    EXPECT_EQ(headless_session_of(true), Session::Wayland);
    // With no Wayland session answering, the program without a window falls back to the console.
    EXPECT_EQ(headless_session_of(false), Session::Console);
}

TEST(KeyInjection, ChoosesTheWayTheSessionOffers) {
    // The reasons are compared as exact strings, in the program's own language.
    const std::string no_vk = "Compositor ohne virtuelle Tastatur";
    const std::string no_kwin = "Compositor ohne KWin-Fake-Input";
    const std::string no_access = "kein Zugriff auf /dev/uinput (udev-Regel der Installation, dann neu anmelden)";
    const std::string no_portal = "kein Desktop-Portal am Sitzungsbus";
    // A way that is on offer, with no reason given.
    const WayOffer yes{true, {}};
    // Designated initializers leave the ways that are not named default-constructed. The cases
    // below show that such a way is neither chosen nor adds a reason.
    const InjectionOffers all{.xtest = yes, .virtual_keyboard = yes, .kwin_fake_input = yes, .uinput = yes, .portal = yes};
    const InjectionOffers only_uinput{.uinput = yes};
    // GNOME on Wayland without the udev rule: the portal alone answers.
    const InjectionOffers gnome{.virtual_keyboard = {false, no_vk},
                                .kwin_fake_input = {false, no_kwin},
                                .uinput = {false, no_access},
                                .portal = yes};
    // Like gnome, but the portal fails too, so all four Wayland ways are refused.
    InjectionOffers nothing = gnome;
    nothing.portal = {false, no_portal};
    struct Case {
        const char* what;
        Session session;
        InjectionOffers offers;
        InjectionChoice expected;
    };
    // The order in which ways are tried follows from these cases. X11 tries XTest, then uinput,
    // then the portal. Wayland tries the virtual keyboard, KWin's fake input, uinput and then the
    // portal. The console tries uinput alone. When none works, each refused way's reason is joined
    // with "; " in the order tried.
    const Case cases[] = {
        {"X11", Session::X11, all, {KeyInjection::XTest, ""}},
        {"X11 without XTest", Session::X11, only_uinput, {KeyInjection::Uinput, ""}},
        {"X11 without XTest and uinput", Session::X11,
         {.xtest = {false, "kein XTest"}, .uinput = {false, "kein /dev/uinput"}, .portal = yes},
         {KeyInjection::Portal, ""}},
        {"Wayland with virtual keyboards (sway)", Session::Wayland, all, {KeyInjection::VirtualKeyboard, ""}},
        {"Wayland with KWin's fake input (Plasma)", Session::Wayland,
         {.virtual_keyboard = {false, no_vk}, .kwin_fake_input = yes, .uinput = yes, .portal = yes},
         {KeyInjection::KwinFakeInput, ""}},
        {"Wayland without them (GNOME, KDE)", Session::Wayland, only_uinput, {KeyInjection::Uinput, ""}},
        {"GNOME without the udev rule", Session::Wayland, gnome, {KeyInjection::Portal, ""}},
        {"Wayland without them, uinput closed", Session::Wayland, {.uinput = {false, no_access}},
         {KeyInjection::None, no_access}},
        {"Wayland, nothing works: every reason tried", Session::Wayland, nothing,
         {KeyInjection::None, no_vk + "; " + no_kwin + "; " + no_access + "; " + no_portal}},
        {"X11 without XTest, no uinput device", Session::X11, {.uinput = {false, "kein /dev/uinput"}},
         {KeyInjection::None, "kein /dev/uinput"}},
        {"X11, nothing works", Session::X11,
         {.xtest = {false, "kein XTest"}, .uinput = {false, "kein /dev/uinput"}, .portal = {false, no_portal}},
         {KeyInjection::None, "kein XTest; kein /dev/uinput; " + no_portal}},
        // The program without a window outside a Wayland session: uinput alone.
        {"console", Session::Console, all, {KeyInjection::Uinput, ""}},
        {"console without uinput", Session::Console, gnome, {KeyInjection::None, no_access}},
        {"nothing tried", Session::X11, {}, {KeyInjection::None, "keine Tastatur-Einspeisung"}},
        {"no display", Session::None, all, {KeyInjection::None, "keine grafische Sitzung"}},
    };
    // Way and reason are checked separately, so a failure shows which one differs, labelled by the
    // case's name.
    for (const auto& c : cases) {
        const InjectionChoice got = choose_key_injection(c.session, c.offers);
        EXPECT_EQ(got.way, c.expected.way) << c.what;
        EXPECT_EQ(got.reason, c.expected.reason) << c.what;
    }
}

// A way of typing as an opener makes it: able to type, able once the PC user
// has said yes, or not, with its reason.
class StandInWay : public platform::KeyInjector {
public:
    // can_type decides availability and the result of send_keys; leave is handed back as given.
    StandInWay(bool can_type, platform::Leave leave, std::string reason)
        : can_type_(can_type), leave_(leave), reason_(std::move(reason)) {}
    bool available() const override { return can_type_; }
    // The reason is reported only while the way cannot type.
    std::string unavailable_reason() const override { return can_type_ ? "" : reason_; }
    bool send_keys(std::span<const platform::KeyAction>) override { return can_type_; }
    platform::Leave leave() const override { return leave_; }

private:
    bool can_type_;
    platform::Leave leave_;
    std::string reason_;
};

// make_key_injector calls the openers in the session's order and stops at the first whose injector
// can type. It also stops at a portal that still has the PC user to ask.
TEST(KeyInjection, OpensTheWaysInOrderUntilOneWorks) {
    using platform::Leave;
    std::vector<std::string> opened;
    auto way = [&opened](std::string name, bool can_type, Leave leave = Leave::NotNeeded) {
        // The name is captured by value, so each opener keeps its own name after way() returns.
        return [&opened, name, can_type, leave] {
            opened.push_back(name);
            return std::make_unique<StandInWay>(can_type, leave, "ohne " + name);
        };
    };
    struct Case {
        const char* what;
        Session session;
        TypingWays ways;
        KeyInjection expected;
        std::vector<std::string> opened;
        std::string reason;  // the chosen injector's, until it types
    };
    // In the GNOME case the portal is chosen even though it cannot type yet, because its Leave is
    // Unasked; the reason shown is its own. With NotNeeded, as in the next case, an unavailable
    // portal gives None and the joined reasons. A way that is not given, like kwin there, is never
    // opened.
    const Case cases[] = {
        {"sway: the virtual keyboard, nothing after it", Session::Wayland,
         {.virtual_keyboard = way("vk", true), .kwin_fake_input = way("kwin", true), .uinput = way("uinput", true)},
         KeyInjection::VirtualKeyboard, {"vk"}, ""},
        {"GNOME: the portal, which asks the PC user only once switched on", Session::Wayland,
         {.virtual_keyboard = way("vk", false), .kwin_fake_input = way("kwin", false), .uinput = way("uinput", false),
          .portal = way("portal", false, Leave::Unasked)},
         KeyInjection::Portal, {"vk", "kwin", "uinput", "portal"}, "ohne portal"},
        {"a portal that cannot type whatever the answer", Session::Wayland,
         {.virtual_keyboard = way("vk", false), .uinput = way("uinput", false), .portal = way("portal", false)},
         KeyInjection::None, {"vk", "uinput", "portal"}, "ohne vk; ohne uinput; ohne portal"},
        {"the console opens uinput alone", Session::Console,
         {.xtest = way("xtest", true), .uinput = way("uinput", false), .portal = way("portal", true)},
         KeyInjection::None, {"uinput"}, "ohne uinput"},
        {"X11", Session::X11, {.xtest = way("xtest", true), .uinput = way("uinput", true)}, KeyInjection::XTest,
         {"xtest"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so each case sees only its own openers.
        opened.clear();
        const ChosenInjector chosen = make_key_injector(c.session, c.ways);
        // Even when no way works there is an injector, one that reports why it cannot type.
        ASSERT_TRUE(chosen.injector);
        EXPECT_EQ(chosen.way, c.expected);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(chosen.injector->unavailable_reason(), c.reason);
    }
}

// Without a session the program types nowhere, whatever the machine offers:
// a program on the offscreen platform must not type into the desktop it was
// started from.
TEST(KeyInjection, WithoutASessionTheInjectorIsUnavailableAndSaysWhy) {
    // No ways are given at all; without a session none would be opened anyway.
    const ChosenInjector chosen = make_key_injector(Session::None, {});
    ASSERT_TRUE(chosen.injector);
    EXPECT_EQ(chosen.way, KeyInjection::None);
    EXPECT_FALSE(chosen.injector->available());
    EXPECT_EQ(chosen.injector->unavailable_reason(), "keine grafische Sitzung");
    const platform::KeyAction a{.character = U'a'};
    // Sending fails instead of typing anywhere.
    EXPECT_FALSE(chosen.injector->send_keys({&a, 1}));
}

}  // namespace
}  // namespace kivro::app
