// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches standard error of the status texts the core writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/status_echo.h"
#include "recording_platform.h"

namespace kivro::test {
namespace {

using platform::Bar;

struct Case {
    const char* what;
    std::vector<std::string> statuses;  // as the core writes them, without "Status: "
    std::string echoed;
};

TEST(StatusEcho, SaysEachChangeOfPortAndLinkOnce) {
    const std::string no_port = "kein Zugriff auf COM2: /dev/ttyUSB1: No such file or directory (Gerät nicht vorhanden)";
    const std::string busy = "kein Zugriff auf COM3: /dev/ttyUSB2: Device or resource busy (Anschluss belegt)";
    const std::vector<Case> cases{
        {"waiting for a device says nothing", {"PC wartet", "PC wartet", "PC wartet"}, ""},
        {"the link comes up once, however often it is said",
         {"PC wartet", "Verbindung aktiv", "senden 50% a.txt", "Verbindung aktiv", "fertig", "Verbindung aktiv"},
         "kivrolink: Verbindung aktiv\n"},
        {"a lost link once, not every handshake attempt after it",
         {"Verbindung aktiv", "PC wartet", "PC wartet", "PC wartet", "Verbindung aktiv"},
         "kivrolink: Verbindung aktiv\nkivrolink: Verbindung verloren, PC wartet auf den kivro\n"
         "kivrolink: Verbindung aktiv\n"},
        {"a port failure once, another failure again",
         {no_port, no_port, busy},
         "kivrolink: " + no_port + "\nkivrolink: " + busy + "\n"},
        {"the same port failing again after a working port",
         {no_port, "PC wartet", no_port},
         "kivrolink: " + no_port + "\nkivrolink: " + no_port + "\n"},
        {"other texts stay in the window", {"Übertragungsfehler", "empfangen: 10%", "Datei zu groß"}, ""},
    };
    for (const Case& c : cases) {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = ::open_memstream(&buffer, &size);
        RecordingStatusBars window;
        {
            app::StatusEcho echo(window, out);
            for (const std::string& s : c.statuses) echo.set_panel_text(Bar::Lower, 3, "Status: " + s);
            // Other panels are the window's alone.
            echo.set_panel_text(Bar::Lower, 1, "Status: kein Zugriff auf COM9");
            echo.set_panel_text(Bar::Upper, 1, "Verbindung aktiv");
        }
        std::fclose(out);
        EXPECT_EQ(std::string(buffer, size), c.echoed) << c.what;
        std::free(buffer);
        // The window shows every text.
        EXPECT_EQ(window.history.size(), c.statuses.size() + 2) << c.what;
        if (!c.statuses.empty()) {
            EXPECT_EQ(window.status(), "Status: " + c.statuses.back()) << c.what;
        }
    }
}

TEST(CommandLine, SettingsPathNamesAFileOrAFolderHoldingIt) {
    const std::string folder = ::testing::TempDir();
    struct {
        std::string given, file;
    } cases[] = {
        {"/tmp/kivro-b.ini", "/tmp/kivro-b.ini"},
        {"relative/kivro.ini", "relative/kivro.ini"},
        {"/tmp/not-yet-a-folder/", "/tmp/not-yet-a-folder/kivro_link.ini"},
        {folder, (std::filesystem::path(folder) / "kivro_link.ini").lexically_normal().string()},
    };
    for (const auto& c : cases) EXPECT_EQ(app::settings_file_for(c.given), c.file) << c.given;
}

}  // namespace
}  // namespace kivro::test
