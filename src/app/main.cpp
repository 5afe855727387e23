// SPDX-License-Identifier: GPL-3.0-or-later
// kivrolink: the desktop program. On the platform both programs share (see
// program_parts.h) it puts the main window as the face, with the link's news
// also on standard error, and the braille keyboard's way of typing on this
// desktop; then it runs the window's start-up and main loop.
#include <QApplication>

#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/headless_start.h"
#include "app/open_display.h"
#include "app/program_parts.h"
#include "app/status_echo.h"
#include "app/stop_signals.h"
#include "app/typing_ways.h"
#include "app/wayland_ways.h"
#include "app/window_typing.h"
#include "platform/posix/probe_port.h"
#include "ui/main_window.h"

using namespace kivro;

int main(int argc, char** argv) {
    if (app::asks_for_headless(argc, argv)) return app::exec_headless(argv);
    const app::CommandLine command_line = app::read_command_line(argc, argv);
    if (command_line.exit_code >= 0) return command_line.exit_code;
    if (app::no_display_in_environment() && app::settings_ask_for_headless(command_line.settings_file))
        return app::exec_headless(argv);
    // Qt's own event loop instead of GLib's: GLib writes its wake-up descriptor
    // for every event the window posts (seven for one status line update during
    // a transfer), Qt's once until the loop has woken.
    qputenv("QT_NO_GLIB", "1");
    const std::unique_ptr<QApplication> application = app::open_display(argc, argv);
    if (!application) return app::kExitNoDisplay;
    // The program ends when the main loop ends or the main window is closed,
    // not when the help window is the last one left.
    QApplication::setQuitOnLastWindowClosed(false);

    app::ProgramParts parts(command_line.settings_file);
    const app::LayoutLookup layout = app::layout_lookup(app::keyboard_choice(parts.store));
    app::TypingWays ways;
    app::add_wayland_ways(ways, layout);
    app::add_console_ways(ways, layout, parts.store, parts.pump);
    const std::unique_ptr<platform::KeyInjector> keys = app::make_window_typing(std::move(ways));
    ui::MainWindow window;
    app::take_desktop_identity(window);
    // What the status line says about the port and the link also goes to
    // standard error, for whoever started the program from a terminal.
    app::StatusEcho echo(stderr);
    const std::unique_ptr<core::KivroCore> core = parts.make_core({&window.session_events(), &echo}, keys.get());
    window.attach(*core, [&parts](int n) { return platform::posix::probe_port(parts.store, n); });
    // exit(), not quit(): it also ends a message box's loop that may be open.
    QObject::connect(
        &window, &ui::MainWindow::finished, application.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    app::StopSignals stop_signals([&core] { core->quit(); }, [&window] { window.close(); });

    // A port that does not open is reported by a box that holds nothing up:
    // the main loop starts all the same and waits for another port.
    window.load();
    window.show_and_run();
    const int rc = QApplication::exec();
    parts.port.close();
    // The status line and standard error have said why.
    if (rc == 0 && !parts.store.stored()) return app::kExitSettingsNotStored;
    return rc;
}
