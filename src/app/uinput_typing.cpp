// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/uinput_typing.h"

#include "platform/uinput/keyboard_layout.h"
#include "platform/uinput/uinput_key_injector.h"

namespace kivro::app {

// Missing keys come back as empty strings.
KeyboardChoice keyboard_choice(const platform::SettingsStore& store) {
    return {store.get("keyboard", "layout", ""), store.get("keyboard", "variant", "")};
}

std::unique_ptr<platform::KeyInjector> open_uinput_typing(const KeyboardChoice& keyboard) {
    // The layout is looked up among the places of this session. Whatever find_layout returns goes
    // straight to UinputKeyInjector::open, which decides how typing proceeds.
    const auto found = platform::uinput::find_layout(platform::uinput::LayoutPlaces::of_this_session(),
                                                     {keyboard.layout, keyboard.variant});
    return platform::uinput::UinputKeyInjector::open(found);
}

}  // namespace kivro::app
