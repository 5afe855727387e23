// SPDX-License-Identifier: GPL-3.0-or-later
// The build without the GUI: no Wayland way of typing, and no Wayland
// session to find.
#include "app/wayland_ways.h"

namespace kivro::app {

void add_wayland_ways(TypingWays&, const LayoutLookup&) {}

bool wayland_session_reachable() { return false; }

}  // namespace kivro::app
