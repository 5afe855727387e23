// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/key_injection.h"

namespace kivro::app {
namespace {

// Stands in where no way works: every chord is dropped, and the braille
// keyboard mode tells the device user and the status line why.
class NoInjection : public platform::KeyInjector {
public:
    // The reason is given once and returned unchanged for every query.
    explicit NoInjection(std::string reason) : reason_(std::move(reason)) {}
    bool available() const override { return false; }
    std::string unavailable_reason() const override { return reason_; }
    bool send_keys(std::span<const platform::KeyAction>) override { return false; }

private:
    std::string reason_;
};

// Maps a way to its slot in either struct: TypingWays for the openers, InjectionOffers for the
// offers. Both must have members with these names.
template <class Ways>
auto& way_of(Ways& ways, KeyInjection way) {
    switch (way) {
        case KeyInjection::XTest: return ways.xtest;
        case KeyInjection::VirtualKeyboard: return ways.virtual_keyboard;
        case KeyInjection::KwinFakeInput: return ways.kwin_fake_input;
        case KeyInjection::Uinput: return ways.uinput;
        case KeyInjection::Portal:
        case KeyInjection::None: break;
    }
    // Portal and None share the portal slot; ways_to_try never yields None.
    return ways.portal;
}

// A way that asks the PC user first counts as offered while it may ask.
WayOffer offer_of(const platform::KeyInjector& injector) {
    // Example: a portal that has not asked the PC user yet is offered even though it is not
    // available yet.
    if (injector.available() || injector.leave() == platform::Leave::Unasked) return {true, {}};
    return {false, injector.unavailable_reason()};
}

}  // namespace

Session session_of(std::string_view qt_platform, std::string_view session_type, std::string_view wayland_display,
                   std::string_view x_display) {
    // A forced offscreen or minimal Qt platform means no session, even when displays are named.
    if (qt_platform == "offscreen" || qt_platform == "minimal") return Session::None;
    // Wayland is checked before X11, so a Wayland session that also sets DISPLAY counts as
    // Wayland.
    if (qt_platform == "wayland" || session_type == "wayland" || !wayland_display.empty()) return Session::Wayland;
    if (qt_platform == "xcb" || session_type == "x11" || !x_display.empty()) return Session::X11;
    return Session::None;
}

// Without a window, the choice is only between the Wayland ways and the console's uinput.
Session headless_session_of(bool wayland_reachable) { return wayland_reachable ? Session::Wayland : Session::Console; }

// The order of preference; choose_key_injection takes the first one offered.
std::vector<KeyInjection> ways_to_try(Session session) {
    using enum KeyInjection;
    switch (session) {
        case Session::X11: return {XTest, Uinput, Portal};
        case Session::Wayland: return {VirtualKeyboard, KwinFakeInput, Uinput, Portal};
        case Session::Console: return {Uinput};
        case Session::None: break;
    }
    return {};
}

// Example: under Wayland, VirtualKeyboard is not offered (problem "a") and KwinFakeInput is
// offered, so the result is KwinFakeInput with no reason. When none is offered, the reasons are
// joined as "a; b".
InjectionChoice choose_key_injection(Session session, const InjectionOffers& offers) {
    if (session == Session::None) return {KeyInjection::None, "keine grafische Sitzung"};
    std::string reasons;
    for (const KeyInjection way : ways_to_try(session)) {
        const WayOffer& offer = way_of(offers, way);
        if (offer.offered) return {way, {}};
        // Ways with an empty problem add nothing to the reasons.
        if (!offer.problem.empty()) reasons += (reasons.empty() ? "" : "; ") + offer.problem;
    }
    return {KeyInjection::None, reasons.empty() ? "keine Tastatur-Einspeisung" : reasons};
}

// Opens the ways one at a time, in order, and records each offer.
ChosenInjector make_key_injector(Session session, const TypingWays& ways) {
    InjectionOffers offers;
    for (const KeyInjection way : ways_to_try(session)) {
        const TypingWays::Opener& open = way_of(ways, way);
        // A way without an opener is skipped; its slot in `offers` stays as it was built.
        if (!open) continue;
        std::unique_ptr<platform::KeyInjector> injector = open();
        way_of(offers, way) = offer_of(*injector);
        // Because earlier ways were not picked, this way wins exactly when it is offered. An
        // injector that is not picked is destroyed at the end of the loop pass.
        if (choose_key_injection(session, offers).way == way) return {std::move(injector), way};
    }
    // The reason of the NoInjection is the joined problems of every way that was opened.
    return {std::make_unique<NoInjection>(choose_key_injection(session, offers).reason), KeyInjection::None};
}

}  // namespace kivro::app
