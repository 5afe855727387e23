// SPDX-License-Identifier: GPL-3.0-or-later
// kivrolink: the desktop program. Builds the platform (Qt event loop,
// the serial port, the per-user INI store, the file-system lists), the core and
// the main window, then runs the window's start-up and main loop.
#include <QApplication>

#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/file_system_lists.h"
#include "app/desktop_identity.h"
#include "app/headless_start.h"
#include "app/key_injection.h"
#include "app/open_display.h"
#include "app/own_window_focus.h"
#include "app/status_echo.h"
#include "app/stop_signals.h"
#include "core/kivro_core.h"
#include "platform/posix/probe_port.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/ini_settings_store.h"
#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/notified_tty_port.h"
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

    auto settings = command_line.settings_file.empty()
                        ? std::make_unique<platform::qt::IniSettingsStore>()
                        : std::make_unique<platform::qt::IniSettingsStore>(command_line.settings_file);
    platform::qt::IniSettingsStore& store = *settings;
    platform::qt::NotifiedTtyPort port(store);
    platform::qt::QtEventPump pump;
    platform::posix::SystemClock clock;

    app::FileSystemLists lists;

    // The braille keyboard's way of typing on this desktop. Whether one of our
    // own windows has the focus: on X11 the server says it for every window
    // (Qt, without a window manager, may go on thinking it has the focus);
    // elsewhere only Qt knows.
    app::ChosenInjector typing = app::make_key_injector(
        app::session_of(QGuiApplication::platformName().toStdString(), qgetenv("XDG_SESSION_TYPE").toStdString(),
                        qgetenv("WAYLAND_DISPLAY").toStdString(), qgetenv("DISPLAY").toStdString()),
        // The layout uinput types with, where the desktop's is not the one wanted.
        {store.get("keyboard", "layout", ""), store.get("keyboard", "variant", "")});
    std::unique_ptr<platform::KeyInjector> keys = typing.way == app::KeyInjection::XTest
                                                      ? std::move(typing.injector)
                                                      : std::make_unique<app::OwnWindowFocus>(std::move(typing.injector));

    ui::MainWindow window;
    app::take_desktop_identity(window);
    // What the status line says about the port and the link also goes to
    // standard error, for whoever started the program from a terminal.
    app::StatusEcho status(window.status_bars(), stderr);
    core::KivroCore core(core::PlatformBundle{port, pump, clock, status, window.message_box(), store, lists.drives,
                                              lists.folders, lists.files, lists.file_system, keys.get()});
    // Documents are converted by pandoc and pdftotext, run as children.
    platform::qt::QtChildRunner children(pump);
    core.use_child_processes(children);
    window.attach(core, [&store](int n) { return platform::posix::probe_port(store, n); });
    // exit(), not quit(): it also ends a message box's loop that may be open.
    QObject::connect(
        &window, &ui::MainWindow::finished, application.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    app::StopSignals stop_signals([&core] { core.quit(); }, [&window] { window.close(); });

    // A port that does not open is reported by a box that holds nothing up:
    // the main loop starts all the same and waits for another port.
    window.load();
    window.show_and_run();
    const int rc = QApplication::exec();
    port.close();
    // The status line and standard error have said why.
    if (rc == 0 && !store.stored()) return app::kExitSettingsNotStored;
    return rc;
}
