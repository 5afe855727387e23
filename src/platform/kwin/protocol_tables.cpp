// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol's interface table as wayland-scanner writes it, built by the
// C++ compiler like the virtual keyboard's (platform/wayland explains why).
#include "fake-input-client-protocol.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "fake-input-protocol.c"
}
#pragma GCC diagnostic pop
