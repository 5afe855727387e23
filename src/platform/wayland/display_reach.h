// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the compositor that $WAYLAND_DISPLAY (or $WAYLAND_SOCKET, or the
// default wayland-0) names takes a connection, asked before any toolkit is
// started.

namespace kivro::platform::wayland {

// Connects and disconnects at once. What the Wayland client library would say
// on standard error meanwhile (a missing XDG_RUNTIME_DIR, a refused socket)
// stays unsaid: not finding a display is the answer, not an error; outside
// the probe the library speaks as before.
bool display_reachable();

}  // namespace kivro::platform::wayland
