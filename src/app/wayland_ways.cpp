// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/wayland_ways.h"

#include <cstdlib>

#include "platform/kwin/kwin_key_injector.h"
#include "platform/wayland/display_reach.h"
#include "platform/wayland/wayland_key_injector.h"

namespace kivro::app {

void add_wayland_ways(TypingWays& ways, const LayoutLookup& layout) {
    // The virtual-keyboard factory builds its injector with no arguments.
    ways.virtual_keyboard = [] { return std::make_unique<platform::wayland::WaylandKeyInjector>(); };
    // The layout lookup is captured by value and only called when the KWin way is built, so it
    // gives the layout of that moment.
    ways.kwin_fake_input = [layout] { return platform::kwin::KwinKeyInjector::open(layout()); };
}

bool wayland_session_reachable() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    // An unset or empty $WAYLAND_DISPLAY ends the check before any connection is tried.
    return display && *display && platform::wayland::display_reachable();
}

}  // namespace kivro::app
