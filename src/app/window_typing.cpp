// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_typing.h"

#include <QGuiApplication>

#include "app/own_window_focus.h"
#include "platform/x11/x11_key_injector.h"

namespace kivro::app {

std::unique_ptr<platform::KeyInjector> make_window_typing(TypingWays ways) {
    // ways is taken by value, so adding XTest leaves the caller's set unchanged.
    ways.xtest = [] { return std::make_unique<platform::x11::X11KeyInjector>(); };
    // The session is judged from Qt's platform plugin name and the session-type, Wayland and X11
    // environment variables.
    ChosenInjector typing = make_key_injector(
        session_of(QGuiApplication::platformName().toStdString(), qgetenv("XDG_SESSION_TYPE").toStdString(),
                   qgetenv("WAYLAND_DISPLAY").toStdString(), qgetenv("DISPLAY").toStdString()),
        ways);
    // The XTest injector goes out as it is. Any other way is wrapped in OwnWindowFocus, which
    // takes the focus answer from Qt.
    if (typing.way == KeyInjection::XTest) return std::move(typing.injector);
    return std::make_unique<OwnWindowFocus>(std::move(typing.injector));
}

}  // namespace kivro::app
