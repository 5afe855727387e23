// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the ways of typing are opened that need no display library, for both
// programs: the kernel's uinput device and the desktop's RemoteDesktop
// portal on the session bus. Both type the keys of the user's layout: the
// one the settings name in [keyboard], else the desktop's.
#include <functional>

#include "app/key_injection.h"
#include "platform/event_pump.h"
#include "platform/settings_store.h"
#include "platform/uinput/keyboard_layout.h"

namespace kivro::app {

// The INI's [keyboard] layout and variant; empty: the desktop's.
struct KeyboardChoice {
    std::string layout;
    std::string variant;
};

KeyboardChoice keyboard_choice(const platform::SettingsStore& store);

// The user's layout, looked up once, when a way that types with it is first
// tried (GNOME's is asked of gsettings, a child process).
using LayoutLookup = std::function<platform::uinput::FoundLayout()>;
LayoutLookup layout_lookup(const KeyboardChoice& keyboard);

// Where the portal's restore token is kept: [keyboard] in the settings, so
// that a grant the portal keeps spares the dialog at the next start. Stored
// with the other settings when the program ends through "Beenden".
inline constexpr const char* kRestoreTokenKey = "portal_restore_token";

// The uinput and portal openers. The portal's is asked whether it is there
// only when tried, waiting in `pump`; `store` keeps its token.
void add_console_ways(TypingWays& ways, const LayoutLookup& layout, platform::SettingsStore& store,
                      platform::EventPump& pump);

}  // namespace kivro::app
