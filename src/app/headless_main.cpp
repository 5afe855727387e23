// SPDX-License-Identifier: GPL-3.0-or-later
// kivrolink-headless: the program without a window, for the text console, a
// machine without a screen or a service of the system. The same core on the
// same platform as the window's (see program_parts.h), on Qt's core alone (no
// GUI library is loaded): the face is standard error, and the braille
// keyboard types as the window's would inside a Wayland session, else
// through uinput. SIGINT, SIGTERM and SIGHUP are the quit
// action "Beenden" (the settings are stored, the port closed); SIGUSR1
// switches the braille keyboard mode.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/command_line.h"
#include "app/program_parts.h"
#include "app/status_echo.h"
#include "app/stop_signals.h"
#include "app/key_injection.h"
#include "app/typing_ways.h"
#include "app/wayland_ways.h"

using namespace kivro;

int main(int argc, char** argv) {
    const app::CommandLine command_line = app::read_headless_command_line(argc, argv);
    if (command_line.exit_code >= 0) return command_line.exit_code;
    // Qt's own event loop instead of GLib's, as in the window.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);

    app::ProgramParts parts(command_line.settings_file);
    // Inside a Wayland session the braille keyboard types as the window's
    // would (a virtual keyboard, KWin's fake input, uinput, the portal);
    // elsewhere through the kernel's uinput device. Where none can, switching
    // the mode on says why.
    const app::LayoutLookup layout = app::layout_lookup(app::keyboard_choice(parts.store));
    app::TypingWays ways;
    app::add_wayland_ways(ways, layout);
    app::add_console_ways(ways, layout, parts.store, parts.pump);
    const std::unique_ptr<platform::KeyInjector> keys =
        app::make_key_injector(app::headless_session_of(app::wayland_session_reachable()), ways).injector;
    const bool journal = app::stderr_is_journal();
    app::StatusEcho face(stderr, {.every_status = true, .journal = journal});
    const std::unique_ptr<core::KivroCore> core = parts.make_core({&face}, keys.get());
    core->set_run_changes(command_line.changes);

    core->load_settings();
    core->startup();
    // A port that exists but does not open (held by another program, no
    // permission) opens no better by waiting, and nobody is there to choose
    // another: the message above says why.
    if (parts.port.state() == platform::PortState::Closed) return 1;
    core->set_braille_input(command_line.braille_keyboard);

    auto quit = [&core] { core->quit(); };
    auto switch_braille_keyboard = [&] {
        const bool on = core->toggle_braille_input();
        app::say_line(stderr, journal, app::kNotice, std::string("kivro als Braille-Eingabe: ") + (on ? "ein" : "aus"));
    };
    app::StopSignals signal_actions(
        {{SIGINT, quit}, {SIGTERM, quit}, {SIGHUP, quit}, {SIGUSR1, switch_braille_keyboard}});
    core->run();
    parts.port.close();
    return 0;
}
