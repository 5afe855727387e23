// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key injection on KDE Plasma under Wayland, through KWin's fake input, with
// no permission beyond the installed desktop file. KWin reads the key codes
// through the session's layout, so each character becomes the key (and Shift
// or AltGr) that types it in the layout KDE has (kxkbrc), as on the kernel's
// uinput device; a character the layout has no key for is skipped, never
// typed as something else.
#include <memory>
#include <span>
#include <string>

#include "platform/key_injector.h"
#include "platform/kwin/fake_input_writer.h"
#include "platform/uinput/keyboard_layout.h"
#include "platform/uinput/uinput_key_injector.h"

namespace kivro::platform::kwin {

class KwinKeyInjector : public KeyInjector {
public:
    // Through the session's compositor ($WAYLAND_DISPLAY), or the one at
    // `socket`, with the layout find_layout() found. Never null: available()
    // says whether it can type, unavailable_reason() why not.
    static std::unique_ptr<KwinKeyInjector> open(const uinput::FoundLayout& layout, const std::string& socket = {});

    // Typing through `writer` with `layout`'s keys; unavailable, saying
    // `reason`, while `writer` is null.
    KwinKeyInjector(std::unique_ptr<FakeInputWriter> writer, const uinput::FoundLayout& layout, std::string reason);

    // Whether the compositor offers this program fake input (the layout
    // aside): the way of typing to choose on a Wayland desktop without
    // virtual keyboards.
    bool offered() const;
    bool available() const override;
    std::string unavailable_reason() const override;
    // "KWin Fake-Input (Wayland), Tastaturbelegung de aus KDE".
    std::string way_of_typing() const override { return way_; }
    // Returns after a round trip: by then KWin has handed the keys to the
    // window that has the keyboard focus.
    bool send_keys(std::span<const KeyAction> actions) override;
    std::u32string characters_without_key() const override { return typing_.characters_without_key(); }

private:
    FakeInputWriter* writer_;           // owned by typing_; null when not offered
    uinput::UinputKeyInjector typing_;  // the layout's keys, written to writer_
    std::string way_;
};

}  // namespace kivro::platform::kwin
