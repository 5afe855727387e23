// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key injection on an X11 desktop through the XTest extension. Xlib stays out
// of this header (its macros clash with Qt and the standard library).
#include <memory>
#include <span>
#include <string>

#include "platform/key_injector.h"

namespace kivro::platform::x11 {

class X11KeyInjector : public KeyInjector {
public:
    // The desktop's own display ($DISPLAY); unavailable in a Wayland session,
    // where keys sent through the X server reach X programs only.
    X11KeyInjector();
    // A given display, whatever the session (tests on a virtual display).
    explicit X11KeyInjector(const std::string& display_name);
    ~X11KeyInjector() override;
    X11KeyInjector(const X11KeyInjector&) = delete;
    X11KeyInjector& operator=(const X11KeyInjector&) = delete;

    bool available() const override;
    std::string unavailable_reason() const override;
    std::string way_of_typing() const override { return "XTest (X11)"; }
    // Characters without a key on the current keyboard map are typed through
    // a spare key code bound to them for the while; see x11_key_injector.cpp.
    bool send_keys(std::span<const KeyAction> actions) override;
    // By the _NET_WM_PID of the focused top-level window, which Qt and other
    // toolkits set; see focus_owner.h.
    unsigned long focus_stay_in_this_program() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Why the desktop session gives no X11 key injection (a Wayland session, no
// DISPLAY); empty when an X display is there to try. Reads the environment.
std::string session_without_x11();

}  // namespace kivro::platform::x11
