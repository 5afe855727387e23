// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/typing_ways.h"

#include <memory>
#include <optional>

#include "platform/portal/portal_key_injector.h"
#include "platform/uinput/uinput_key_injector.h"

namespace kivro::app {

KeyboardChoice keyboard_choice(const platform::SettingsStore& store) {
    return {store.get("keyboard", "layout", ""), store.get("keyboard", "variant", "")};
}

LayoutLookup layout_lookup(const KeyboardChoice& keyboard) {
    // The cache is shared by every copy of the returned function, so find_layout runs once, on the
    // first call, whichever opener makes it.
    auto found = std::make_shared<std::optional<platform::uinput::FoundLayout>>();
    return [found, keyboard] {
        if (!*found)
            *found = platform::uinput::find_layout(platform::uinput::LayoutPlaces::of_this_session(),
                                                   {keyboard.layout, keyboard.variant});
        // Each call returns a copy of the cached layout.
        return **found;
    };
}

void add_console_ways(TypingWays& ways, const LayoutLookup& layout, platform::SettingsStore& store,
                      platform::EventPump& pump) {
    // The openers copy the lookup, but the portal's keeps references to store and pump, which must
    // outlive it.
    ways.uinput = [layout] { return platform::uinput::UinputKeyInjector::open(layout()); };
    ways.portal = [layout, &store, &pump] {
        // The token starts from the stored value; its callback writes each new token the portal
        // gives back into [keyboard] in the same store.
        platform::portal::RestoreToken token{store.get("keyboard", kRestoreTokenKey, ""),
                                             [&store](const std::string& t) { store.set("keyboard", kRestoreTokenKey, t); }};
        return platform::portal::PortalKeyInjector::open(layout(), pump, std::move(token));
    };
}

}  // namespace kivro::app
