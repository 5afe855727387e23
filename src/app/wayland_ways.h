// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ways of typing inside a Wayland session: a virtual keyboard of the
// compositor and KWin's fake input. Both need libwayland-client alone, no
// GUI library, so the program without a window takes them too. A build
// without the GUI has neither (nor looks for Wayland): there the program
// without a window types through uinput or the portal.
#include "app/key_injection.h"
#include "app/typing_ways.h"

namespace kivro::app {

void add_wayland_ways(TypingWays& ways, const LayoutLookup& layout);
// Whether the compositor $WAYLAND_DISPLAY names takes a connection; false in
// a build without Wayland.
bool wayland_session_reachable();

}  // namespace kivro::app
