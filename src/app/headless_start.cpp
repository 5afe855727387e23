// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/headless_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/program_parts.h"
#include "settings/settings_text.h"

namespace kivro::app {

namespace {
// An unset variable and one set to the empty string both count as empty.
bool empty_env(const char* name) {
    const char* v = std::getenv(name);
    return !v || !*v;
}
}  // namespace

bool asks_for_headless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // "--" ends option scanning, so a "--headless" after it is an ordinary argument.
        if (a == "--") return false;
        if (a == "--headless") return true;
    }
    return false;
}

bool no_display_in_environment() {
    // Any one of the three set to a non-empty value counts as a display, including a forced Qt
    // platform such as offscreen.
    return empty_env("DISPLAY") && empty_env("WAYLAND_DISPLAY") && empty_env("QT_QPA_PLATFORM");
}

bool settings_ask_for_headless(const std::string& settings_file) {
    // A missing key, or a value that bool_from_text cannot read, counts as false.
    return settings::bool_from_text(open_settings_store(settings_file)->get("global", "headless", "false"))
        .value_or(false);
}

int exec_headless(char** argv) {
    std::error_code ec;
    // The running binary's own path, so the headless program is looked up next to it. On error
    // `self` is empty and the name stands alone, relative to the current directory, since execv
    // does not search PATH.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string program = (self.parent_path() / "kivrolink-headless").string();
    // The new process gets its own path as argv[0]. `program` outlives the call because execv only
    // returns on failure.
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "kivrolink: %s lässt sich nicht starten: %s\n", program.c_str(), std::strerror(errno));
    // Reached only when execv failed; errno, read just before, holds the reason.
    return 1;
}

}  // namespace kivro::app
