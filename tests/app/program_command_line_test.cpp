// SPDX-License-Identifier: GPL-3.0-or-later
// The real kivrolink program from a terminal: help and version without a
// display, one clear line without a display, the settings file of a run, and
// what reaches standard error of the port and the link.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kivro_version.h"
#include "program_session.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// No display of any kind: neither X11 nor Wayland nor a platform forced by
// the caller's environment.
const std::vector<std::string> kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

struct ProgramCommandLine : ProgramSession {
    struct Run {
        int exit_code;
        std::string out, err;
    };
    // Runs the program to its end with `args` and `env`.
    Run run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv{KIVROLINK_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        fs::remove(dir / "out");
        fs::remove(dir / "err");
        program = start_child(argv, {.env = env, .out_file = (dir / "out").string(), .err_file = (dir / "err").string()});
        const int code = wait_for_exit(program, 30s);
        if (code >= 0) program = -1;
        return {code, read_text(dir / "out"), read_text(dir / "err")};
    }
};

TEST_F(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    const Run version = run({"--version"}, kNoDisplay);
    EXPECT_EQ(version.exit_code, 0) << version.err;
    EXPECT_EQ(version.out, std::string("kivrolink ") + kProgramVersion + "\n");
    EXPECT_EQ(version.err, "");

    for (const char* help : {"--help", "-h"}) {
        const Run r = run({help}, kNoDisplay);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (const char* option : {"Aufruf: kivrolink", "--help", "--version", "--settings <Pfad>", "kivro_link.ini"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option << " missing in\n" << r.out;
    }
}

TEST_F(ProgramCommandLine, WithoutADisplayOneLineAndExitCode1) {
    // No display named at all, and one named that nobody serves.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {kNoDisplay, "kivrolink: kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer); "
                     "KivroLink braucht eine grafische Sitzung.\n"},
        {{"DISPLAY=:4711", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"},
         "kivrolink: kein Bildschirm erreichbar (DISPLAY=:4711); KivroLink braucht eine grafische Sitzung.\n"},
        // A console login or a cron job has no runtime folder: the display
        // libraries' own complaints about it stay unsaid.
        {{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR="},
         "kivrolink: kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer); "
         "KivroLink braucht eine grafische Sitzung.\n"},
        {{"DISPLAY=", "WAYLAND_DISPLAY=wayland-4711", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR="},
         "kivrolink: kein Bildschirm erreichbar (WAYLAND_DISPLAY=wayland-4711); "
         "KivroLink braucht eine grafische Sitzung.\n"},
    };
    for (const auto& [env, message] : cases) {
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=3\n";
        const Run r = run({"--settings", dir.string()}, env);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(r.out, "");
        // Nothing ran: the settings are as they were.
        EXPECT_EQ(read_text(dir / "kivro_link.ini"), "[global]\ncom_num=3\n");
    }
}

TEST_F(ProgramCommandLine, WrongArgumentsEndWithCode2) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--no-such-option"}, "kivrolink: unbekannte Option „--no-such-option“\n"},
        {{"-x"}, "kivrolink: unbekannte Option „-x“\n"},
        {{"somefile"}, "kivrolink: unerwartetes Argument „somefile“\n"},
        {{"--settings"}, "kivrolink: nach --settings fehlt der Pfad\n"},
    };
    for (const auto& [args, first_line] : cases) {
        const Run r = run(args, kNoDisplay);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_EQ(r.err, first_line + "kivrolink --help zeigt die Optionen.\n");
        EXPECT_EQ(r.out, "");
    }
}

// Two settings files side by side, as for two devices: each run reads and
// stores its own; a missing port is said once on standard error.
TEST_F(ProgramCommandLine, SettingsFileOfARunAndPortFailureOnStandardError) {
    const fs::path a = dir / "a.ini", b_folder = dir / "b";
    fs::create_directories(b_folder);
    std::ofstream(a) << "[global]\ncom_num=4\n\n[ports]\nCOM4=" << (dir / "no-tty-a").string() << "\n";
    std::ofstream(b_folder / "kivro_link.ini") << "[global]\ncom_num=5\n\n[ports]\nCOM5=" << (dir / "no-tty-b").string()
                                               << "\n";
    const std::vector<std::pair<fs::path, std::string>> runs{
        {a, "COM4: " + (dir / "no-tty-a").string()}, {b_folder, "COM5: " + (dir / "no-tty-b").string()}};
    for (const auto& [settings, port] : runs) {
        fs::remove(dir / "status.log");
        fs::remove(dir / "err");
        start_program(settings.string());
        ASSERT_TRUE(wait_for_status("kein Zugriff auf " + port, 1));
        ASSERT_EQ(interrupt_program(), 0);
        EXPECT_EQ(program_said(), std::vector<std::string>{"kivrolink: kein Zugriff auf " + port +
                                                           ": No such file or directory (Gerät nicht vorhanden)"});
        const fs::path file = fs::is_directory(settings) ? settings / "kivro_link.ini" : settings;
        EXPECT_NE(read_text(file).find("[appear]"), std::string::npos) << file;
    }
    EXPECT_FALSE(fs::exists(dir / "config")) << "nothing goes to the per-user file";
}

TEST_F(ProgramCommandLine, LinkUpAndLinkLostEachSaidOnce) {
    std::ofstream(dir / "device.kvs") << "connect 30000\nidle 2000\nsilent 60000\n";
    const std::string pty = start_sim({(dir / "device.kvs").string()});
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u);
    write_settings_for(pty);
    start_program(dir.string());
    ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));
    // The device fell silent: the handshake is tried again and again.
    ASSERT_TRUE(wait_for_status("PC wartet", 3));
    ASSERT_EQ(interrupt_program(), 0);
    EXPECT_EQ(program_said(), (std::vector<std::string>{"kivrolink: Verbindung aktiv",
                                                        "kivrolink: Verbindung verloren, PC wartet auf den kivro"}));
}

}  // namespace
}  // namespace kivro::test
