// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two programs the end-to-end tests run against the device: the window
// (Qt's offscreen platform) and the program without a window, started as
// `kivrolink --headless` with no display and no session bus. The test target
// defines KIVROLINK_PATH.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kivro::test {

enum class ProgramKind { Window, Headless };

inline std::string program_name(ProgramKind kind) { return kind == ProgramKind::Window ? "Window" : "Headless"; }
inline void PrintTo(ProgramKind kind, std::ostream* os) { *os << program_name(kind); }

// The command line that starts `kind` with `args`.
inline std::vector<std::string> program_command(ProgramKind kind, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{KIVROLINK_PATH};
    if (kind == ProgramKind::Headless) argv.push_back("--headless");
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// `env` with what `kind` runs on added.
inline std::vector<std::string> program_env(ProgramKind kind, std::vector<std::string> env) {
    if (kind == ProgramKind::Window)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    else
        env.insert(env.end(), {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS="});
    return env;
}

// The libraries of a window system or a GUI mapped into process `pid`. Qt's
// D-Bus module (the desktop's RemoteDesktop portal) and the Wayland client
// library (the ways of typing inside a Wayland session) are neither.
inline std::vector<std::string> desktop_libraries_of(pid_t pid) {
    std::vector<std::string> found;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::string file = std::filesystem::path(line.substr(line.find_last_of(' ') + 1)).filename().string();
        for (const char* lib : {"libQt6Gui", "libQt6Widgets", "libX11", "libxcb", "libwayland-cursor",
                                "libwayland-egl", "libEGL", "libGL"})
            if (file.rfind(lib, 0) == 0 && (found.empty() || found.back() != file)) found.push_back(file);
    }
    return found;
}

// For the program without a window: it is kivrolink-headless by now and no
// library of a window system or desktop is loaded.
inline void expect_no_desktop(ProgramKind kind, pid_t pid) {
    if (kind != ProgramKind::Headless) return;
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename(), "kivrolink-headless");
    EXPECT_EQ(desktop_libraries_of(pid), std::vector<std::string>{});
}

inline const auto kBothPrograms = ::testing::Values(ProgramKind::Window, ProgramKind::Headless);
inline std::string program_param_name(const ::testing::TestParamInfo<ProgramKind>& info) {
    return program_name(info.param);
}

}  // namespace kivro::test
