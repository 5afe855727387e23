// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/key_injection.h"

#include <optional>

#include "platform/kwin/kwin_key_injector.h"
#include "platform/uinput/keyboard_layout.h"
#include "platform/uinput/uinput_key_injector.h"
#include "platform/wayland/wayland_key_injector.h"
#include "platform/x11/x11_key_injector.h"

namespace kivro::app {
namespace {

// Stands in where no way works: every chord is dropped, and the braille
// keyboard mode tells the device user and the status line why.
class NoInjection : public platform::KeyInjector {
public:
    explicit NoInjection(std::string reason) : reason_(std::move(reason)) {}
    bool available() const override { return false; }
    std::string unavailable_reason() const override { return reason_; }
    bool send_keys(std::span<const platform::KeyAction>) override { return false; }

private:
    std::string reason_;
};

}  // namespace

Session session_of(std::string_view qt_platform, std::string_view session_type, std::string_view wayland_display,
                   std::string_view x_display) {
    if (qt_platform == "offscreen" || qt_platform == "minimal") return Session::None;
    if (qt_platform == "wayland" || session_type == "wayland" || !wayland_display.empty()) return Session::Wayland;
    if (qt_platform == "xcb" || session_type == "x11" || !x_display.empty()) return Session::X11;
    return Session::None;
}

InjectionChoice choose_key_injection(Session session, const InjectionOffers& offers) {
    switch (session) {
        case Session::None: return {KeyInjection::None, "keine grafische Sitzung"};
        case Session::X11:
            if (offers.xtest) return {KeyInjection::XTest, {}};
            break;
        case Session::Wayland:
            if (offers.virtual_keyboard) return {KeyInjection::VirtualKeyboard, {}};
            if (offers.kwin_fake_input) return {KeyInjection::KwinFakeInput, {}};
            break;
    }
    if (offers.uinput) return {KeyInjection::Uinput, {}};
    return {KeyInjection::None, offers.uinput_problem.empty() ? "kein /dev/uinput" : offers.uinput_problem};
}

ChosenInjector make_key_injector(Session session, const KeyboardChoice& keyboard) {
    InjectionOffers offers;
    std::unique_ptr<platform::KeyInjector> x11, wayland, kwin, uinput;
    if (session == Session::X11) {
        x11 = std::make_unique<platform::x11::X11KeyInjector>();
        offers.xtest = x11->available();
    }
    // Looked up once, when a way that types with the user's layout is tried.
    std::optional<platform::uinput::FoundLayout> found;
    const auto layout = [&] {
        if (!found)
            found = platform::uinput::find_layout(platform::uinput::LayoutPlaces::of_this_session(),
                                                  {keyboard.layout, keyboard.variant});
        return *found;
    };
    if (session == Session::Wayland) {
        wayland = std::make_unique<platform::wayland::WaylandKeyInjector>();
        offers.virtual_keyboard = wayland->available();
        if (!offers.virtual_keyboard) {
            kwin = platform::kwin::KwinKeyInjector::open(layout());
            offers.kwin_fake_input = kwin->available();
        }
    }
    if (session != Session::None && !offers.xtest && !offers.virtual_keyboard && !offers.kwin_fake_input) {
        uinput = platform::uinput::UinputKeyInjector::open(layout());
        offers.uinput = uinput->available();
        offers.uinput_problem = uinput->unavailable_reason();
    }
    const InjectionChoice choice = choose_key_injection(session, offers);
    ChosenInjector chosen{nullptr, choice.way};
    switch (choice.way) {
        case KeyInjection::XTest: chosen.injector = std::move(x11); break;
        case KeyInjection::VirtualKeyboard: chosen.injector = std::move(wayland); break;
        case KeyInjection::KwinFakeInput: chosen.injector = std::move(kwin); break;
        case KeyInjection::Uinput: chosen.injector = std::move(uinput); break;
        case KeyInjection::None: chosen.injector = std::make_unique<NoInjection>(choice.reason); break;
    }
    return chosen;
}

}  // namespace kivro::app
