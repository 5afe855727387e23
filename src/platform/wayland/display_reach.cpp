// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/display_reach.h"

#include <wayland-client.h>

#include <cstdarg>
#include <cstdio>

namespace kivro::platform::wayland {

namespace {

bool g_probing = false;

// The library's own handler writes each message to standard error; this one
// does the same, except while the probe runs. The library offers no way to
// put its own handler back, so this one stays.
void log_unless_probing(const char* format, va_list args) {
    if (!g_probing) std::vfprintf(stderr, format, args);
}

}  // namespace

bool display_reachable() {
    wl_log_set_handler_client(log_unless_probing);
    g_probing = true;
    wl_display* display = wl_display_connect(nullptr);
    g_probing = false;
    if (!display) return false;
    wl_display_disconnect(display);
    return true;
}

}  // namespace kivro::platform::wayland
