// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/display_reach.h"

#include <xcb/xcb.h>

namespace kivro::platform::x11 {

bool display_reachable() {
    // Through xcb rather than Xlib: Xlib writes a server's refusal (no
    // authorisation) to standard error, xcb only reports it.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

}  // namespace kivro::platform::x11
