// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key injection for every desktop, through a virtual keyboard of the kernel:
// GNOME on Wayland, an X server without the test extension. The
// desktop reads the key codes through the user's layout, so each character
// becomes the key (and Shift or AltGr) that types it there; a character the
// layout has no key for is skipped, never typed as something else.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/key_injector.h"
#include "platform/uinput/key_event_writer.h"
#include "platform/uinput/keyboard_layout.h"
#include "platform/uinput/layout_keys.h"

namespace kivro::platform::uinput {

class UinputKeyInjector : public KeyInjector {
public:
    // The kernel's device, with the layout that find_layout() found.
    static std::unique_ptr<UinputKeyInjector> open(const FoundLayout& layout);

    // Typing through `writer` with `layout`'s keys; unavailable, saying
    // `reason`, while `writer` is null or the layout unknown.
    UinputKeyInjector(std::unique_ptr<KeyEventWriter> writer, const XkbLayout& layout, std::string reason = {},
                      const std::string& layout_source = {});

    bool available() const override;
    std::string unavailable_reason() const override;
    // "uinput, Tastaturbelegung de(nodeadkeys) aus GNOME": the layout it
    // types with is the user's to check.
    std::string way_of_typing() const override { return way_; }
    // The kernel gives no word of when the desktop has read the events: they
    // are queued in order when this returns.
    bool send_keys(std::span<const KeyAction> actions) override;
    std::u32string characters_without_key() const override { return skipped_; }

private:
    bool type(const KeyAction& a);

    std::unique_ptr<KeyEventWriter> writer_;
    std::optional<LayoutKeys> keys_;
    std::string reason_;
    std::u32string skipped_;
    std::string way_;
};

}  // namespace kivro::platform::uinput
