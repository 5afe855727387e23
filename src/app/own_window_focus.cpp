// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/own_window_focus.h"

#include <QGuiApplication>
#include <QWindow>

namespace kivro::app {

OwnWindowFocus::OwnWindowFocus(std::unique_ptr<platform::KeyInjector> typing) : typing_(std::move(typing)) {
    focused_ = QGuiApplication::focusWindow();
    stay_ = focused_ ? 1 : 0;
    // Counted as it happens, not looked at per chord: the focus may leave and
    // come back between two chords. A focused window that goes away takes the
    // focus with it without a word, so the window itself is watched too.
    watch_ = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, [this](QWindow* window) {
        if (window && !focused_) ++stay_;
        focused_ = window;
    });
}

OwnWindowFocus::~OwnWindowFocus() { QObject::disconnect(watch_); }

unsigned long OwnWindowFocus::focus_stay_in_this_program() { return QGuiApplication::focusWindow() ? stay_ : 0; }

}  // namespace kivro::app
