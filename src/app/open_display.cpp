// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_display.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace kivro::app {

namespace {

struct HeldMessage {
    QtMsgType type;
    QString text;
};

// While Qt looks for a display, everything it or a library below it would say
// is held back: Qt's own warnings through its message handler, and what the
// display libraries write straight to standard error (the Wayland client
// library complains about XDG_RUNTIME_DIR before Qt gives up). When no display
// is found they would only bury the one line that says so; when one is found
// they are passed on as they came.
struct HeldOutput {
    std::vector<HeldMessage> messages;
    int real_stderr = -1;  // the process's standard error, while fd 2 is held
    int held_stderr = -1;  // what was written to fd 2 meanwhile
};
HeldOutput* g_held = nullptr;

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void hold_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string line = "kivrolink: " + no_display_message() + "\n";
        const int fd = g_held && g_held->real_stderr >= 0 ? g_held->real_stderr : STDERR_FILENO;
        write_all(fd, line.data(), line.size());
        std::_Exit(kExitNoDisplay);
    }
    if (g_held) g_held->messages.push_back({type, text});
}

// Points fd 2 at an anonymous file; false (and fd 2 untouched) where that fails.
bool hold_stderr(HeldOutput& held) {
    std::fflush(stderr);
    held.held_stderr = ::memfd_create("kivrolink-stderr", MFD_CLOEXEC);
    if (held.held_stderr < 0) return false;
    held.real_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (held.real_stderr < 0 || ::dup2(held.held_stderr, STDERR_FILENO) < 0) {
        if (held.real_stderr >= 0) ::close(held.real_stderr);
        ::close(held.held_stderr);
        held.real_stderr = held.held_stderr = -1;
        return false;
    }
    return true;
}

// Gives fd 2 back and passes on what was written to it.
void release_stderr(HeldOutput& held) {
    if (held.real_stderr < 0) return;
    std::fflush(stderr);
    ::dup2(held.real_stderr, STDERR_FILENO);
    ::close(held.real_stderr);
    held.real_stderr = -1;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(held.held_stderr, buffer, sizeof buffer, at)) > 0) {
        write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        at += n;
    }
    ::close(held.held_stderr);
    held.held_stderr = -1;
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
    HeldOutput held;
    g_held = &held;
    hold_stderr(held);
    const QtMessageHandler previous = qInstallMessageHandler(hold_message);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    release_stderr(held);
    g_held = nullptr;
    for (const HeldMessage& m : held.messages) {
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
