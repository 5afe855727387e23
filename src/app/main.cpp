// SPDX-License-Identifier: GPL-3.0-or-later
// kivrolink: the desktop program. Builds the platform (Qt event loop,
// the serial port, the per-user INI store, the file-system lists), the core and
// the main window, then runs the window's start-up and main loop.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/open_display.h"
#include "app/status_echo.h"
#include "app/stop_signals.h"
#include "core/kivro_core.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/probe_port.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/ini_settings_store.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/qt_serial_port.h"
#include "platform/x11/x11_key_injector.h"
#include "ui/main_window.h"

using namespace kivro;

int main(int argc, char** argv) {
    const app::CommandLine command_line = app::read_command_line(argc, argv);
    if (command_line.exit_code >= 0) return command_line.exit_code;
    // Qt's own event loop instead of GLib's: GLib writes its wake-up descriptor
    // for every event the window posts (seven for one status line update during
    // a transfer), Qt's once until the loop has woken.
    qputenv("QT_NO_GLIB", "1");
    const std::unique_ptr<QApplication> application = app::open_display(argc, argv);
    // The program ends when the main loop ends or the main window is closed,
    // not when the help window is the last one left.
    QApplication::setQuitOnLastWindowClosed(false);

    auto settings = command_line.settings_file.empty()
                        ? std::make_unique<platform::qt::IniSettingsStore>()
                        : std::make_unique<platform::qt::IniSettingsStore>(command_line.settings_file);
    platform::qt::IniSettingsStore& store = *settings;
    platform::qt::QtSerialPort port(store);
    platform::qt::QtEventPump pump;
    platform::posix::SystemClock clock;

    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    platform::fs::MountTableSource volumes;
    platform::fs::FsDriveList drives(volumes, cwd);
    platform::fs::FsFolderList folders(drives, cwd);
    platform::fs::FsFileList files(cwd);
    platform::posix::PosixFileSystem file_system;

    // The braille keyboard types through the X server; in a Wayland session or
    // without X it says so in the status line and drops the keys.
    platform::x11::X11KeyInjector keys;

    ui::MainWindow window;
    app::take_desktop_identity(window);
    // What the status line says about the port and the link also goes to
    // standard error, for whoever started the program from a terminal.
    app::StatusEcho status(window.status_bars(), stderr);
    core::KivroCore core(core::PlatformBundle{port, pump, clock, status, window.message_box(), store, drives, folders,
                                              files, file_system, &keys});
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
