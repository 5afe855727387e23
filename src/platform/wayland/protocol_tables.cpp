// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol's interface tables as wayland-scanner writes them, built by the
// C++ compiler like everything else (the sanitizer and fuzzing builds give
// their flags to it alone). The client header comes first: its declarations
// give the tables external C linkage, which a const object in C++ would
// otherwise lack. Their hidden visibility, which the declarations do not
// repeat, means nothing in a static library.
#include "virtual-keyboard-unstable-v1-client-protocol.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "virtual-keyboard-unstable-v1-protocol.c"
}
#pragma GCC diagnostic pop
