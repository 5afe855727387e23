// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The braille keyboard typing through the kernel's uinput device, with the
// keys of the user's layout: the one the settings name in [keyboard], else
// the desktop's. The way of the program without a window, and the window's
// where its desktop offers no other.
#include <memory>
#include <string>

#include "platform/key_injector.h"
#include "platform/settings_store.h"

namespace kivro::app {

// The INI's [keyboard] layout and variant; empty: the desktop's.
struct KeyboardChoice {
    std::string layout;
    std::string variant;
};

KeyboardChoice keyboard_choice(const platform::SettingsStore& store);

// Never null; where uinput cannot be used, it says why.
std::unique_ptr<platform::KeyInjector> open_uinput_typing(const KeyboardChoice& keyboard);

}  // namespace kivro::app
