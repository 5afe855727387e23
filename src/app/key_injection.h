// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which way the braille keyboard types on this desktop, chosen once at start,
// in this order:
//
//   X11 session                          XTest
//   Wayland, virtual keyboards offered   a virtual keyboard (sway and others)
//   Wayland, KWin's fake input offered   that (KDE Plasma)
//   /dev/uinput can be opened            the kernel's uinput device
//   a RemoteDesktop portal answers       the portal (GNOME), once the PC
//                                        user has said yes in its dialog
//
// The program without a window takes the same order inside a Wayland
// session and uinput alone elsewhere (the text console, a service). When no
// way works, the braille keyboard mode names every way tried and why not.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_injector.h"

namespace kivro::app {

enum class Session {
    X11,
    Wayland,
    Console,  // the program without a window outside a Wayland session
    None,     // Qt without a screen of its own: types nowhere
};

// From the window system Qt runs on ("xcb", "wayland", "offscreen") and the
// session's environment.
Session session_of(std::string_view qt_platform, std::string_view session_type, std::string_view wayland_display,
                   std::string_view x_display);
// The program without a window: a Wayland session where its compositor takes
// a connection, else the console.
Session headless_session_of(bool wayland_reachable);

enum class KeyInjection { XTest, VirtualKeyboard, KwinFakeInput, Uinput, Portal, None };

// The ways a session tries, in the order of the table above.
std::vector<KeyInjection> ways_to_try(Session session);

// What trying one way found: whether it can type here (the portal: once the
// PC user has said yes), else why not, in German.
struct WayOffer {
    bool offered = false;
    std::string problem;

    bool operator==(const WayOffer&) const = default;
};

// What the session was found to offer; a way not tried counts as not
// offered and has no problem to tell.
struct InjectionOffers {
    WayOffer xtest{}, virtual_keyboard{}, kwin_fake_input{}, uinput{}, portal{};
};

struct InjectionChoice {
    KeyInjection way = KeyInjection::None;
    // German, for the status line, when way is None: every problem of the
    // ways tried, in order.
    std::string reason;

    bool operator==(const InjectionChoice&) const = default;
};

InjectionChoice choose_key_injection(Session session, const InjectionOffers& offers);

// How each way is opened on this machine; a way without an opener (the
// program or the build has none) is not tried. Openers never return null.
struct TypingWays {
    using Opener = std::function<std::unique_ptr<platform::KeyInjector>()>;
    Opener xtest{}, virtual_keyboard{}, kwin_fake_input{}, uinput{}, portal{};
};

struct ChosenInjector {
    std::unique_ptr<platform::KeyInjector> injector;  // never null; unavailable when way is None
    KeyInjection way = KeyInjection::None;
};

// Tries the ways in the order ways_to_try() gives them and keeps the first
// that works.
ChosenInjector make_key_injector(Session session, const TypingWays& ways);

}  // namespace kivro::app
