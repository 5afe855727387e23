// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the window program's braille keyboard types: the way chosen once at
// start for the desktop Qt runs on (see key_injection.h), and whether one of
// the program's own windows has the input focus. On X11 the server says that
// for every window (Qt, without a window manager, may go on thinking it has
// the focus); elsewhere only Qt knows.
#include <memory>

#include "app/key_injection.h"
#include "platform/key_injector.h"

namespace kivro::app {

// `ways` with XTest added. Needs the QGuiApplication. Never null.
std::unique_ptr<platform::KeyInjector> make_window_typing(TypingWays ways);

}  // namespace kivro::app
