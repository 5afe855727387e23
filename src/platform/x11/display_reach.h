// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the X server that $DISPLAY names takes a connection, asked before
// any toolkit is started.

namespace kivro::platform::x11 {

// Connects and disconnects at once; says nothing on standard error.
bool display_reachable();

}  // namespace kivro::platform::x11
