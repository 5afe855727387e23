// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key injection on a Wayland compositor that offers virtual keyboards
// (zwp_virtual_keyboard_v1: sway and the other compositors built on wlroots).
// The injector hands the compositor a keymap of its own that holds the
// characters it is about to type (and those it typed before, while there is
// room), so every character arrives whatever layout the user has set.
#include <memory>
#include <span>
#include <string>

#include "platform/key_injector.h"

namespace kivro::platform::wayland {

class WaylandKeyInjector : public KeyInjector {
public:
    // The session's compositor ($WAYLAND_DISPLAY).
    WaylandKeyInjector();
    // A given socket: a name in $XDG_RUNTIME_DIR or an absolute path.
    explicit WaylandKeyInjector(const std::string& socket);
    ~WaylandKeyInjector() override;
    WaylandKeyInjector(const WaylandKeyInjector&) = delete;
    WaylandKeyInjector& operator=(const WaylandKeyInjector&) = delete;

    bool available() const override;
    std::string unavailable_reason() const override;
    std::string way_of_typing() const override { return "virtuelle Tastatur (Wayland)"; }
    // Returns after a round trip: by then the compositor has handed the keys
    // to the window that has the keyboard focus.
    bool send_keys(std::span<const KeyAction> actions) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kivro::platform::wayland
