// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which way the braille keyboard types on this desktop, chosen once at start:
// an X11 session types through XTest; a Wayland compositor that offers virtual
// keyboards through those; KDE Plasma's (KWin) through its fake input; every
// other desktop through the kernel's uinput device. When none works the
// braille keyboard mode says why.
#include <memory>
#include <string>
#include <string_view>

#include "app/uinput_typing.h"
#include "platform/key_injector.h"

namespace kivro::app {

enum class Session { X11, Wayland, None };

// From the window system Qt runs on ("xcb", "wayland", "offscreen") and the
// session's environment. Qt without a screen of its own types nowhere.
Session session_of(std::string_view qt_platform, std::string_view session_type, std::string_view wayland_display,
                   std::string_view x_display);

enum class KeyInjection { XTest, VirtualKeyboard, KwinFakeInput, Uinput, None };

// What the session was found to offer; a way not tried counts as not offered.
struct InjectionOffers {
    bool xtest = false;
    bool virtual_keyboard = false;
    bool kwin_fake_input = false;
    bool uinput = false;
    std::string uinput_problem;  // why not, in German, when uinput was tried
};

struct InjectionChoice {
    KeyInjection way = KeyInjection::None;
    std::string reason;  // German, for the status line, when way is None

    bool operator==(const InjectionChoice&) const = default;
};

InjectionChoice choose_key_injection(Session session, const InjectionOffers& offers);

struct ChosenInjector {
    std::unique_ptr<platform::KeyInjector> injector;  // never null; unavailable when way is None
    KeyInjection way = KeyInjection::None;
};

// Tries the ways in the order choose_key_injection gives them and keeps the
// first that works.
ChosenInjector make_key_injector(Session session, const KeyboardChoice& keyboard);

}  // namespace kivro::app
