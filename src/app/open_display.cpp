// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_display.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/wayland/display_reach.h"
#include "platform/x11/display_reach.h"

namespace kivro::app {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool answers(DisplayServer server) {
    return server == DisplayServer::X11 ? platform::x11::display_reachable() : platform::wayland::display_reachable();
}

}  // namespace

DisplayEnvironment DisplayEnvironment::of_this_process() {
    return {env("QT_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY")};
}

std::optional<std::vector<DisplayServer>> display_servers_to_ask(const DisplayEnvironment& env) {
    std::vector<DisplayServer> servers;
    // Qt tries the platforms of a list like "wayland;xcb" in turn; each may
    // carry options after a colon ("xcb:nograb").
    std::string_view rest = env.qt_platform;
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name.empty()) continue;
        if (name == "xcb")
            servers.push_back(DisplayServer::X11);
        else if (name.starts_with("wayland"))
            servers.push_back(DisplayServer::Wayland);
        else
            return std::nullopt;
    }
    if (!servers.empty()) return servers;
    // Qt's own choice: the displays the environment names.
    if (!env.x_display.empty()) servers.push_back(DisplayServer::X11);
    if (!env.wayland_display.empty()) servers.push_back(DisplayServer::Wayland);
    return servers;
}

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
    const auto servers = display_servers_to_ask(DisplayEnvironment::of_this_process());
    if (servers && std::none_of(servers->begin(), servers->end(), answers)) {
        std::fprintf(stderr, "kivrolink: %s\n", no_display_message().c_str());
        // Someone who typed the command is shown the way without a window; a
        // log or the journal keeps its one line.
        if (::isatty(STDERR_FILENO)) std::fputs("kivrolink --headless läuft ohne Fenster.\n", stderr);
        return nullptr;
    }
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace kivro::app
