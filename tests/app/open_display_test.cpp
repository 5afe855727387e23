// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/open_display.h"

#include <gtest/gtest.h>

namespace kivro::app {
namespace {

TEST(OpenDisplay, TheDisplayServersAskedBeforeQtStarts) {
    using enum DisplayServer;
    using Servers = std::optional<std::vector<DisplayServer>>;
    struct Case {
        DisplayEnvironment env;
        Servers expected;
    };
    const Case cases[] = {
        // Qt chooses: whatever the environment names.
        {{"", "", ""}, std::vector<DisplayServer>{}},
        {{"", ":0", ""}, std::vector{X11}},
        {{"", ":0", "wayland-0"}, std::vector{X11, Wayland}},
        {{"", "", "wayland-1"}, std::vector{Wayland}},
        // A platform named is asked for even where no variable names its
        // server: its library has a default (wayland-0).
        {{"wayland", ":0", ""}, std::vector{Wayland}},
        {{"wayland-egl", "", ""}, std::vector{Wayland}},
        {{"xcb:nograb", "", "wayland-0"}, std::vector{X11}},
        {{"wayland;xcb", "", ""}, std::vector{Wayland, X11}},
        {{";", ":0", ""}, std::vector{X11}},
        // Platforms without a display server, and ones nobody here knows: Qt
        // starts and says for itself what it lacks.
        {{"offscreen", "", ""}, std::nullopt},
        {{"vnc:size=800x600", ":0", ""}, std::nullopt},
        {{"nosuch", ":0", ""}, std::nullopt},
        {{"xcb;minimal", "", ""}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(display_servers_to_ask(c.env), c.expected)
            << "QT_QPA_PLATFORM=" << c.env.qt_platform << " DISPLAY=" << c.env.x_display
            << " WAYLAND_DISPLAY=" << c.env.wayland_display;
}

}  // namespace
}  // namespace kivro::app
