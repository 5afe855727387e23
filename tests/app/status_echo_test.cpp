// SPDX-License-Identifier: GPL-3.0-or-later
// What reaches standard error of the events the core tells.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/status_echo.h"

namespace kivro::test {
namespace {

using namespace platform;

// One scenario for the default echo: the events told in order, and the exact text expected on the
// stream once all of them are told, with what naming it in a failure.
struct Case {
    const char* what;
    std::vector<SessionEvent> told;
    std::string echoed;
};

// Collects what StatusEcho writes into a POSIX memory stream. The echo lives in an inner block so
// that it is destroyed before fclose, and anything it writes while being destroyed still lands in
// the buffer. Only after fclose do buffer and size hold the final contents, so the string is built
// there. The buffer comes from malloc and is released with free.
std::string echo_of(const std::vector<SessionEvent>& told, app::EchoOptions options) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    {
        app::StatusEcho echo(out, options);
        for (const SessionEvent& e : told) echo.tell(e);
    }
    std::fclose(out);
    std::string echoed(buffer, size);
    std::free(buffer);
    return echoed;
}

TEST(StatusEcho, SaysEachChangeOfPortAndLinkOnce) {
    const LinkStatus waiting{LinkState::Waiting}, up{LinkState::Up}, lost{LinkState::Lost};
    // A PortFailed holds the port number, the kind of failure and the system's text; the echoed
    // line shows the number as COM plus that number, e.g. 2 becomes COM2, followed by the text
    // unchanged.
    const PortFailed no_port{2, PortOpen::NoSuchPort,
                             "/dev/ttyUSB1: No such file or directory (Gerät nicht vorhanden)"};
    const PortFailed busy{3, PortOpen::Busy, "/dev/ttyUSB2: Device or resource busy (Anschluss belegt)"};
    const std::string no_port_line =
        "kein Zugriff auf COM2: /dev/ttyUSB1: No such file or directory (Gerät nicht vorhanden)";
    const std::string busy_line = "kein Zugriff auf COM3: /dev/ttyUSB2: Device or resource busy (Anschluss belegt)";
    // With default options, only a change of link state (Up, Lost) and a port failure are echoed.
    // Waiting is silent and does not count as a change after Lost, but it does after a port
    // failure, so the same failure is said again. Progress and received documents between two Ups
    // do not make the second Up new, and a Lost right after a port failure is not said.
    const std::vector<Case> cases{
        {"waiting for a device says nothing", {waiting, waiting, waiting}, ""},
        {"the link comes up once, however often it is said",
         {waiting, up, SendProgress{"a.txt", 50}, up, DocumentReceived{}, up},
         "kivrolink: Verbindung aktiv\n"},
        {"a lost link once, not every handshake attempt after it",
         {up, lost, waiting, waiting, up},
         "kivrolink: Verbindung aktiv\nkivrolink: Verbindung verloren, PC wartet auf den kivro\n"
         "kivrolink: Verbindung aktiv\n"},
        {"a port failure once, another failure again",
         {no_port, no_port, busy},
         "kivrolink: " + no_port_line + "\nkivrolink: " + busy_line + "\n"},
        {"the same port failing again after a working port",
         {no_port, waiting, no_port},
         "kivrolink: " + no_port_line + "\nkivrolink: " + no_port_line + "\n"},
        {"a port failure says why the link went, nothing more is said of it",
         {up, no_port, lost},
         "kivrolink: Verbindung aktiv\nkivrolink: " + no_port_line + "\n"},
        {"other texts stay in the window",
         {TransferFailed{TransferFailure::Transmission}, ReceiveProgress{10},
          TransferFailed{TransferFailure::FileTooLarge}},
         ""},
        // Other panels are the window's alone.
        {"the current entry and the path", {CurrentEntry{EntryKind::File, "brief.kvr"}, CurrentPath{"/home/anna"}}, ""},
    };
    // Empty braces give the default EchoOptions, with every_status and journal both off.
    for (const Case& c : cases) EXPECT_EQ(echo_of(c.told, {}), c.echoed) << c.what;
}

// Without a window every status is said, once while it stays the same; the
// progress of a transfer is left out, and the next status after it is said
// again. The message box's text follows a port failure.
TEST(StatusEcho, WithoutAWindowEveryStatusOnceEachTimeItChanges) {
    // CurrentEntry between the second and third DocumentReceived does not count as a change, so
    // only two fertig lines appear for three DocumentReceived events.
    const std::vector<SessionEvent> told{
        CheckingFile{"a.txt"},
        CheckingFile{"a.txt"},
        CheckingFile{"b.txt"},
        LinkStatus{LinkState::Up},
        SendingFile{"a.txt"},
        SendProgress{"a.txt", 50},
        SendProgress{"a.txt", 100},
        LinkStatus{LinkState::Up},
        ReceiveProgress{0},
        DocumentReceived{},
        ReceiveProgress{0},
        DocumentReceived{},
        CurrentEntry{EntryKind::Folder, "Rezepte"},
        DocumentReceived{},
        PortGone{1, true},
        PortFailed{1, PortOpen::AccessDenied, "/dev/ttyS0: Permission denied (Gruppe dialout?)"},
        SettingsProblem{"Einstellungen nicht gespeichert: /x: Permission denied"},
    };
    // With journal set, each line starts with a syslog priority in angle brackets as the systemd
    // journal reads standard error. Link up is 5, ordinary statuses are 6, port failures are 3 and
    // a settings problem is 4.
    EXPECT_EQ(echo_of(told, {.every_status = true, .journal = true}),
              "<6>kivrolink: prüfen: a.txt\n"
              "<6>kivrolink: prüfen: b.txt\n"
              "<5>kivrolink: Verbindung aktiv\n"
              "<6>kivrolink: Datei a.txt\n"
              "<6>kivrolink: fertig\n"
              "<6>kivrolink: fertig\n"
              "<6>kivrolink: COM1 getrennt – warte auf das Gerät\n"
              "<3>kivrolink: kein Zugriff auf COM1: /dev/ttyS0: Permission denied (Gruppe dialout?)\n"
              "<3>kivrolink: kein Zugriff auf COM1 – /dev/ttyS0: Permission denied (Gruppe dialout?) – Bitte wählen "
              "Sie einen anderen Anschluss!\n"
              "<4>kivrolink: Einstellungen nicht gespeichert: /x: Permission denied\n");
}

// A path ending in a slash is taken as a folder, even one that does not exist yet, and gets
// kivro_link.ini appended. So is an existing folder given without a trailing slash. Any other
// path, relative ones too, is returned as the file itself. The temp folder's expected value is
// normalised so that the comparison does not hinge on how TempDir ends its string.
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
