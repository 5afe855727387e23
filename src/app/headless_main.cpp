// SPDX-License-Identifier: GPL-3.0-or-later
// kivrolink-headless: the program without a window, for the text console, a
// machine without a screen or a service of the system. The same core as the
// window's on Qt's core alone (no GUI library is loaded): the lists on the
// file system without views, the status lines and messages on standard error.
// SIGINT, SIGTERM and SIGHUP are the quit action "Beenden" (the settings are
// stored, the port closed); SIGUSR1 switches the braille keyboard mode.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/file_system_lists.h"
#include "app/console.h"
#include "app/run_settings.h"
#include "app/status_echo.h"
#include "app/stop_signals.h"
#include "core/kivro_core.h"
#include "platform/posix/system_clock.h"
#include "platform/qt/ini_settings_store.h"
#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/qt/notified_tty_port.h"
#include "platform/uinput/keyboard_layout.h"
#include "platform/uinput/uinput_key_injector.h"

using namespace kivro;

int main(int argc, char** argv) {
    const app::CommandLine command_line = app::read_headless_command_line(argc, argv);
    if (command_line.exit_code >= 0) return command_line.exit_code;
    // Qt's own event loop instead of GLib's, as in the window.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);

    auto file = command_line.settings_file.empty()
                    ? std::make_unique<platform::qt::IniSettingsStore>()
                    : std::make_unique<platform::qt::IniSettingsStore>(command_line.settings_file);
    app::RunSettings store(*file, command_line.overrides, command_line.port_device);
    platform::qt::NotifiedTtyPort port(store);
    platform::qt::QtEventPump pump;
    platform::posix::SystemClock clock;

    app::FileSystemLists lists;

    const bool journal = app::stderr_is_journal();
    app::StatusLogFile log;
    app::StatusEcho status(log, stderr, {.every_status = true, .journal = journal});
    app::ConsoleMessageBox message_box(stderr, journal);
    // No display to type into: the braille keyboard types through the
    // kernel's uinput device, with the keyboard layout of the machine (or the
    // settings' [keyboard] layout). Where that cannot be, switching the mode on
    // says why.
    const auto layout = platform::uinput::find_layout(platform::uinput::LayoutPlaces::of_this_session(),
                                                      {store.get("keyboard", "layout", ""),
                                                       store.get("keyboard", "variant", "")});
    const auto keys = platform::uinput::UinputKeyInjector::open(layout);
    core::KivroCore core(core::PlatformBundle{port, pump, clock, status, message_box, store, lists.drives, lists.folders,
                                              lists.files, lists.file_system, keys.get()});
    // Documents are converted by pandoc and pdftotext, run as children.
    platform::qt::QtChildRunner children(pump);
    core.use_child_processes(children);

    core.load_settings();
    core.startup();
    // A port that exists but does not open (held by another program, no
    // permission) opens no better by waiting, and nobody is there to choose
    // another: the message above says why.
    if (port.state() == platform::PortState::Closed) return 1;
    core.set_braille_input(command_line.braille_keyboard);

    auto quit = [&core] { core.quit(); };
    app::StopSignals signal_actions({{SIGINT, quit},
                              {SIGTERM, quit},
                              {SIGHUP, quit},
                              {SIGUSR1, [&] {
                                   const bool on = core.toggle_braille_input();
                                   app::say_line(stderr, journal, 5,
                                                 std::string("kivro als Braille-Eingabe: ") + (on ? "ein" : "aus"));
                               }}});
    core.run();
    port.close();
    return 0;
}
