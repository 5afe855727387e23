// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_display.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kivro::app {

namespace {

struct HeldMessage {
    QtMsgType type;
    QString text;
};

// Qt's own warnings while it looks for a display are held back: when it finds
// none they would only bury the one line that says so.
std::vector<HeldMessage>* g_held = nullptr;

void hold_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "kivrolink: %s\n", no_display_message().c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_held) g_held->push_back({type, text});
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::string no_display_message() {
    const std::string x = env("DISPLAY"), wayland = env("WAYLAND_DISPLAY");
    std::string where;
    if (x.empty() && wayland.empty())
        where = "kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer)";
    else
        where = "kein Bildschirm erreichbar (" + (x.empty() ? "WAYLAND_DISPLAY=" + wayland : "DISPLAY=" + x) + ")";
    return where + "; KivroLink braucht eine grafische Sitzung.";
}

std::unique_ptr<QApplication> open_display(int& argc, char** argv) {
    std::vector<HeldMessage> held;
    g_held = &held;
    const QtMessageHandler previous = qInstallMessageHandler(hold_message);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    g_held = nullptr;
    for (const HeldMessage& m : held) {
        switch (m.type) {
            case QtDebugMsg: qDebug("%s", qUtf8Printable(m.text)); break;
            case QtInfoMsg: qInfo("%s", qUtf8Printable(m.text)); break;
            case QtCriticalMsg: qCritical("%s", qUtf8Printable(m.text)); break;
            default: qWarning("%s", qUtf8Printable(m.text)); break;
        }
    }
    return app;
}

}  // namespace kivro::app
