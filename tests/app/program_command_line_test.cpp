// SPDX-License-Identifier: GPL-3.0-or-later
// The real kivrolink program from a terminal: help and version without a
// display, one clear line without a display, the settings file of a run, and
// what reaches standard error of the port and the link.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kivro_version.h"
#include "program_session.h"
#include "pty_pair.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// No display of any kind: neither X11 nor Wayland nor a platform forced by
// the caller's environment.
const std::vector<std::string> kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

// ProgramSession supplies the test folder dir, the running child's id in program, and the helpers
// to start, wait for, interrupt and read the program.
struct ProgramCommandLine : ProgramSession {
    struct Run {
        // The value wait_for_exit returned.
        int exit_code;
        std::string out, err;
    };
    // Runs the program to its end with `args` and `env`.
    Run run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        // argv[0] is the built program; the test's arguments follow it.
        std::vector<std::string> argv{KIVROLINK_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        // Old output files are removed, so nothing from an earlier run is read as this run's
        // output.
        fs::remove(dir / "out");
        fs::remove(dir / "err");
        program = start_child(argv, {.env = env, .out_file = (dir / "out").string(), .err_file = (dir / "err").string()});
        const int code = wait_for_exit(program, 30s);
        // Only an exit code of 0 or more clears program. A negative one leaves the child's id in
        // place.
        if (code >= 0) program = -1;
        return {code, read_text(dir / "out"), read_text(dir / "err")};
    }
};

// --help and --version must answer and exit 0 even with every display variable emptied.
TEST_F(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    const Run version = run({"--version"}, kNoDisplay);
    EXPECT_EQ(version.exit_code, 0) << version.err;
    // The version line must match exactly: the name, a space, the version and a newline, with
    // nothing on standard error.
    EXPECT_EQ(version.out, std::string("kivrolink ") + kProgramVersion + "\n");
    EXPECT_EQ(version.err, "");

    // Both spellings of help print the same text. Each listed option only has to appear somewhere
    // in it.
    for (const char* help : {"--help", "-h"}) {
        const Run r = run({help}, kNoDisplay);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (const char* option :
             {"Aufruf: kivrolink", "--help", "--version", "--settings <Pfad>", "kivro_link.ini", "--headless"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option << " missing in\n" << r.out;
    }
}

// Without a display the program exits 1 with exactly one line on standard error and nothing on
// standard output.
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
    // Each case first rewrites the settings, so the check afterwards can prove that this run left
    // them alone.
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

// Someone who typed the command at a terminal is also shown the way without a
// window; the line itself stays as above.
TEST_F(ProgramCommandLine, WithoutADisplayAtATerminalTheProgramWithoutAWindowIsNamed) {
    // Standard error goes to a pseudo-terminal, so the program sees a terminal there. Standard
    // output is not redirected.
    platform::test::PtyPair terminal;
    std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=3\n";
    program = start_child({KIVROLINK_PATH, "--settings", dir.string()},
                          {.env = kNoDisplay, .err_file = terminal.slave_path()});
    // program is cleared once the exit code is read, as run() does for a finished child.
    EXPECT_EQ(wait_for_exit(program, 30s), 1);
    program = -1;
    // All that reached the terminal is read in one go, up to 4096 bytes.
    const std::vector<std::uint8_t> bytes = terminal.read(4096, 5000);
    std::string said(bytes.begin(), bytes.end());
    std::erase(said, '\r');  // the terminal's line ends
    // The same line as without a terminal, plus a second line that points to --headless.
    EXPECT_EQ(said,
              "kivrolink: kein Bildschirm gefunden (DISPLAY und WAYLAND_DISPLAY sind leer); "
              "KivroLink braucht eine grafische Sitzung.\n"
              "kivrolink --headless läuft ohne Fenster.\n");
}

// Every wrong argument ends with exit code 2. It prints its own line, then a fixed pointer to
// --help, and nothing on standard output.
TEST_F(ProgramCommandLine, WrongArgumentsEndWithCode2) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--no-such-option"}, "kivrolink: unbekannte Option „--no-such-option“\n"},
        {{"-x"}, "kivrolink: unbekannte Option „-x“\n"},
        {{"somefile"}, "kivrolink: unerwartetes Argument „somefile“\n"},
        {{"--settings"}, "kivrolink: nach --settings fehlt der Pfad\n"},
        {{"-s"}, "kivrolink: nach -s fehlt der Pfad\n"},
        {{"--help=foo"}, "kivrolink: --help nimmt keinen Wert („--help=foo“)\n"},
        {{"--version=1"}, "kivrolink: --version nimmt keinen Wert („--version=1“)\n"},
    };
    for (const auto& [args, first_line] : cases) {
        const Run r = run(args, kNoDisplay);
        // The first argument labels a failing case.
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_EQ(r.err, first_line + "kivrolink --help zeigt die Optionen.\n");
        EXPECT_EQ(r.out, "");
    }
}

// The simulator names a wrong option in one line and points to its help.
TEST_F(ProgramCommandLine, SimulatorNamesAWrongOptionWithCode2) {
    // The simulator's wrong options give one line and exit code 2, like kivrolink, but with its
    // own wording and its own pointer to help.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--frob"}, "kivro-sim: unknown option --frob\n"},
        {{"-x", "script"}, "kivro-sim: unknown option -x\n"},
        {{"--link"}, "kivro-sim: --link needs a path\n"},
        {{"--speak-to"}, "kivro-sim: --speak-to needs a file name\n"},
        {{"a.kvs", "b.kvs"}, "kivro-sim: one script only, not also b.kvs\n"},
    };
    for (const auto& [args, first_line] : cases) {
        std::vector<std::string> argv{KIVRO_SIM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        fs::remove(dir / "out");
        fs::remove(dir / "err");
        // The simulator is started with no extra environment.
        program = start_child(argv, {.out_file = (dir / "out").string(), .err_file = (dir / "err").string()});
        EXPECT_EQ(wait_for_exit(program, 30s), 2) << args[0];
        program = -1;
        // Each case's line is followed by the same pointer to the simulator's help.
        EXPECT_EQ(read_text(dir / "err"), first_line + "kivro-sim -h shows every option and command.\n");
        EXPECT_EQ(read_text(dir / "out"), "");
    }
}

// Two settings files side by side, as for two devices: each run reads and
// stores its own; a missing port is said once on standard error.
TEST_F(ProgramCommandLine, SettingsFileOfARunAndPortFailureOnStandardError) {
    // One run gets a settings file and the other a folder. For the folder the program uses
    // kivro_link.ini inside it. Each file maps its port to a device path that does not exist.
    const fs::path a = dir / "a.ini", b_folder = dir / "b";
    fs::create_directories(b_folder);
    std::ofstream(a) << "[global]\ncom_num=4\n\n[ports]\nCOM4=" << (dir / "no-tty-a").string() << "\n";
    std::ofstream(b_folder / "kivro_link.ini") << "[global]\ncom_num=5\n\n[ports]\nCOM5=" << (dir / "no-tty-b").string()
                                               << "\n";
    const std::vector<std::pair<fs::path, std::string>> runs{
        {a, "COM4: " + (dir / "no-tty-a").string()}, {b_folder, "COM5: " + (dir / "no-tty-b").string()}};
    // Each run names its own settings, and each run's port path is expected in its own messages.
    for (const auto& [settings, port] : runs) {
        fs::remove(dir / "status.log");
        fs::remove(dir / "err");
        start_program(settings.string());
        // The run's status must report the missing port before it is stopped.
        ASSERT_TRUE(wait_for_status("kein Zugriff auf " + port, 1));
        // A port failure alone does not change the exit code, which stays 0.
        ASSERT_EQ(interrupt_program(), 0);
        // Exactly one line reaches standard error, although the failure also shows in the status.
        EXPECT_EQ(program_said(), std::vector<std::string>{"kivrolink: kein Zugriff auf " + port +
                                                           ": No such file or directory (Gerät nicht vorhanden)"});
        // A folder stands for the kivro_link.ini inside it.
        const fs::path file = fs::is_directory(settings) ? settings / "kivro_link.ini" : settings;
        // An [appear] section in the file shows the run stored its settings on exit.
        EXPECT_NE(read_text(file).find("[appear]"), std::string::npos) << file;
    }
    // Nothing is written to a per-user settings folder under the test folder.
    EXPECT_FALSE(fs::exists(dir / "config")) << "nothing goes to the per-user file";
}

// Settings that cannot be read or stored: said at the start and at the end
// (status line and standard error), a defined exit code, and the file never
// written back with anything but the program's own sections; what could not
// be read is kept beside it.
TEST_F(ProgramCommandLine, BadSettingsAreSaidAndNeverWrittenBack) {
    // Root may write anything; without these two capabilities it meets the
    // permission bits like any user.
    const std::vector<std::string> as_user =
        ::geteuid() == 0 ? std::vector<std::string>{"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"}
                         : std::vector<std::string>{};
    // The same arithmetic sequence from a fixed start gives the same 600 bytes on each run, so the
    // kept copy can be compared byte for byte.
    std::string random_bytes;
    for (unsigned x = 12345, i = 0; i < 600; ++i) random_bytes += static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    // A minimal settings file of the program's own.
    const std::string mine = "[global]\ncom_num=3\n";

    // Exit code 3 goes with settings that cannot be stored. Then no file may exist at the path
    // afterwards.
    struct Case {
        const char* name;
        std::string path;               // --settings, below the test's folder
        std::function<void()> prepare;  // makes the files of the case
        std::string said_at_start;      // a line on standard error, "" for none
        std::string said_at_end;
        int exit_code;
        std::string kept_as;  // where the old file is kept ("" none)
        std::string kept;     // its bytes
    };
    // The lambdas capture d by reference, and it stays alive for the whole loop.
    const fs::path d = dir;
    const std::vector<Case> cases{
        {"unwritable folder", "ro", [&] { fs::create_directory(d / "ro"); fs::permissions(d / "ro", fs::perms(0555)); },
         "Einstellungen können nicht gespeichert werden (" + (d / "ro").string() + ": Permission denied)",
         "Einstellungen nicht gespeichert: " + (d / "ro").string() + ": Permission denied", 3, "", ""},
        {"unreadable file", "u/kivro_link.ini",
         [&] {
             // The file holds readable settings, but all permission bits are cleared. as_user
             // makes root meet those bits too.
             fs::create_directory(d / "u");
             std::ofstream(d / "u/kivro_link.ini") << mine;
             fs::permissions(d / "u/kivro_link.ini", fs::perms::none);
         },
         "Einstellungen in " + (d / "u/kivro_link.ini").string() +
             " nicht lesbar (Permission denied); es gelten die Grundeinstellungen, die Datei bleibt als " +
             (d / "u/kivro_link.ini.unlesbar").string() + " erhalten",
         "", 0, "u/kivro_link.ini.unlesbar", mine},
        {"random bytes", "r.ini", [&] { std::ofstream(d / "r.ini", std::ios::binary) << random_bytes; },
         "Einstellungen in " + (d / "r.ini").string() + " nicht lesbar (Zeile 1 ist keine Einstellung)", "", 0,
         "r.ini.unlesbar", random_bytes},
        {"another program's section", "o.ini", [&] { std::ofstream(d / "o.ini") << "[other]\nx=1\n" << mine; },
         "Einstellungen in " + (d / "o.ini").string() + ": [other] gehört nicht zu KivroLink", "", 0, "o.ini.bak",
         "[other]\nx=1\n" + mine},
        {"file in a missing folder", "new/sub/dev1.ini", [] {},
         "Einstellungen: den Ordner " + (d / "new/sub").string() + " gibt es nicht; er wird beim Beenden angelegt", "",
         0, "", ""},
        {"file below a file", "f/dev1.ini", [&] { std::ofstream(d / "f") << "x"; },
         "Einstellungen können nicht gespeichert werden (" + (d / "f").string() + ": Not a directory)",
         "Einstellungen nicht gespeichert: " + (d / "f").string() + ": Not a directory", 3, "", ""},
    };
    // Each case runs in its own paths under dir, so cases do not share files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "status.log");
        c.prepare();
        start_program((dir / c.path).string(), {}, as_user);
        // Only the first 40 characters of the start message are waited for. The whole line is
        // checked on standard error below.
        ASSERT_TRUE(wait_for_status(c.said_at_start.substr(0, 40), 1));
        // Standard error is printed when the exit code differs.
        EXPECT_EQ(interrupt_program(), c.exit_code) << read_text(dir / "err");
        const std::vector<std::string> said = program_said();
        // A line matches when it starts with "kivrolink: " followed by the text; rfind from
        // position 0 tests for a prefix.
        const auto said_line = [&](const std::string& text) {
            for (const std::string& line : said)
                if (line.rfind("kivrolink: " + text, 0) == 0) return true;
            return false;
        };
        EXPECT_TRUE(said_line(c.said_at_start)) << read_text(dir / "err");
        // Only cases whose settings cannot be stored say something at the end.
        if (!c.said_at_end.empty()) EXPECT_TRUE(said_line(c.said_at_end)) << read_text(dir / "err");
        // The file that could not be read is kept unchanged beside the settings, under its new
        // name.
        if (!c.kept_as.empty()) EXPECT_EQ(read_text(dir / c.kept_as), c.kept);
        fs::path file = dir / c.path;
        if (fs::is_directory(file)) file /= "kivro_link.ini";
        // If the settings could not be stored, nothing may appear at the settings path.
        if (c.exit_code != 0) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        // Stored, and only the program's own sections with their keys.
        const std::string text = read_text(file);
        // The stored file must contain [appear] with its left key, written by the run.
        EXPECT_NE(text.find("[appear]\nleft="), std::string::npos) << text;
        for (const std::string& line : lines_of(text)) {
            // A line counts as the program's own if it is empty, one of the three section headers,
            // or key=value. The key must be nonempty and use only lowercase letters, underscore,
            // digits and the letters of COM. For example, "COM3=/dev/x" and "com_num=3" pass, but
            // "[other]" fails.
            const bool own = line.empty() || line == "[appear]" || line == "[global]" || line == "[ports]" ||
                             (line.find('=') != std::string::npos && line.find('=') > 0 &&
                              line.substr(0, line.find('=')).find_first_not_of(
                                  "abcdefghijklmnopqrstuvwxyz_COM0123456789") == std::string::npos);
            EXPECT_TRUE(own) << "not the program's: " << line;
        }
    }
}

TEST_F(ProgramCommandLine, LinkUpAndLinkLostEachSaidOnce) {
    // The script makes the simulated device connect and later fall silent.
    std::ofstream(dir / "device.kvs") << "connect 30000\nidle 2000\nsilent 60000\n";
    // start_sim gives the simulator's terminal device, which must lie under /dev/.
    const std::string pty = start_sim({(dir / "device.kvs").string()});
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u);
    // The settings are pointed at that device.
    write_settings_for(pty);
    start_program(dir.string());
    ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));
    // The device fell silent: the handshake is tried again and again.
    ASSERT_TRUE(wait_for_status("PC wartet", 3));
    ASSERT_EQ(interrupt_program(), 0);
    // Standard error gets exactly two lines, one for the link coming up and one for losing it,
    // although the handshake is then retried more than once.
    EXPECT_EQ(program_said(), (std::vector<std::string>{"kivrolink: Verbindung aktiv",
                                                        "kivrolink: Verbindung verloren, PC wartet auf den kivro"}));
}

// --headless as the first argument switches to the program without a window, which has its own
// help, version and option checks.
TEST_F(ProgramCommandLine, WithoutAWindowHelpVersionAndWrongOptions) {
    const Run help = run({"--headless", "--help"}, kNoDisplay);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_EQ(help.err, "");
    for (const char* option : {"Aufruf: kivrolink-headless", "--settings <Pfad>", "--port <n|Gerät>", "--folder <Ordner>",
                               "--handshake <Art>", "--table <Tabelle>", "--mode <Modus>", "--braille-keyboard",
                               "SIGUSR1", "SIGTERM"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing in\n" << help.out;
    const Run version = run({"--headless", "--version"}, kNoDisplay);
    // The version line names kivrolink-headless, not kivrolink.
    EXPECT_EQ(version.out, std::string("kivrolink-headless ") + kProgramVersion + "\n");

    // --port takes a number from 1 to 16 or a device path. So 17 and a bare "ttyUSB0" are both
    // refused with the same line.
    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong{
        {{"--port", "17"}, "--port 17: eine Zahl von 1 bis 16 oder ein Gerät wie /dev/ttyUSB0"},
        {{"--port", "ttyUSB0"}, "--port ttyUSB0: eine Zahl von 1 bis 16 oder ein Gerät wie /dev/ttyUSB0"},
        {{"--folder", (dir / "nicht da").string()}, "--folder " + (dir / "nicht da").string() + ": kein Ordner"},
        {{"--handshake", "beide"}, "--handshake beide: erlaubt sind software, hardware"},
        {{"--table", "latin1"}, "--table latin1: erlaubt sind ansi, ascii, utf8"},
        {{"--mode", "roh"}, "--mode roh: erlaubt sind text, binary"},
        {{"--mode"}, "nach --mode fehlt der Wert"},
        {{"-s"}, "nach -s fehlt der Pfad"},
        {{"--settings"}, "nach --settings fehlt der Pfad"},
        {{"--help=foo"}, "--help nimmt keinen Wert („--help=foo“)"},
        {{"--fenster"}, "unbekannte Option „--fenster“"},
    };
    for (const auto& [args, line] : wrong) {
        // --headless is put before each case's arguments.
        std::vector<std::string> argv{"--headless"};
        argv.insert(argv.end(), args.begin(), args.end());
        const Run r = run(argv, kNoDisplay);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        // Every line starts with kivrolink-headless, including the pointer to --help.
        EXPECT_EQ(r.err, "kivrolink-headless: " + line + "\nkivrolink-headless --help zeigt die Optionen.\n");
        EXPECT_EQ(r.out, "");
    }
}

// Without a display the settings file may ask for the program without a
// window; with a display the same file opens the window.
TEST_F(ProgramCommandLine, SettingsAskForTheProgramWithoutAWindowOnlyWithoutADisplay) {
    const std::string port = "COM3: " + (dir / "no-tty").string();
    const struct {
        std::vector<std::string> env;
        const char* runs;
    } cases[] = {{kNoDisplay, "kivrolink-headless"}, {{"QT_QPA_PLATFORM=offscreen"}, "kivrolink"}};
    for (const auto& c : cases) {
        fs::remove(dir / "status.log");
        // The settings are written again before each pass, since the previous run stored them on
        // exit.
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=3\nheadless=true\n\n[ports]\nCOM3="
                                              << (dir / "no-tty").string() << "\n";
        std::vector<std::string> env = c.env;
        // The status log goes to the test's folder. It is removed at the top of each pass.
        env.push_back("KIVRO_STATUS_LOG=" + (dir / "status.log").string());
        program = start_child({KIVROLINK_PATH, "--settings", dir.string()},
                              {.env = env, .out_file = (dir / "out").string(), .err_file = (dir / "err").string()});
        ASSERT_TRUE(wait_for_status("kein Zugriff auf " + port, 1));
        std::error_code ec;
        // /proc/<pid>/exe names the binary now running under the started process's id. A different
        // name there means kivrolink executed kivrolink-headless in its place.
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(program) + "/exe", ec).filename(), c.runs);
        if (std::string(c.runs) == "kivrolink-headless") {
            // For the program without a window, desktop_libraries_of must find none in the
            // process.
            EXPECT_EQ(desktop_libraries_of(program), std::vector<std::string>{});
        }
        // The missing port does not change the exit code, which stays 0.
        ASSERT_EQ(interrupt_program(), 0);
        // Stored again, the key stays.
        EXPECT_NE(read_text(dir / "kivro_link.ini").find("headless=true"), std::string::npos);
    }
}

// Under systemd standard error goes to the journal, which reads a priority at
// the start of each line; a stream only inherited from there gets none.
TEST_F(ProgramCommandLine, WithoutAWindowTheJournalGetsThePriorityOfEachLine) {
    const std::string port = "COM3: " + (dir / "no-tty").string();
    // The port's device path does not exist, so the run reports the failure and then waits for the
    // device.
    std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=3\n\n[ports]\nCOM3=" << (dir / "no-tty").string() << "\n";
    // The port failure with the box's text, then the wait for the device.
    const std::vector<std::pair<std::string, std::string>> lines{
        {"<3>", "kivrolink: kein Zugriff auf " + port + ": No such file or directory (Gerät nicht vorhanden)\n"},
        {"<3>", "kivrolink: kein Zugriff auf COM3 – " + (dir / "no-tty").string() +
                    ": No such file or directory (Gerät nicht vorhanden) – Bitte wählen Sie einen anderen Anschluss!\n"},
        {"<6>", "kivrolink: COM3 getrennt – warte auf das Gerät\n"},
    };
    for (const bool journal : {true, false}) {
        fs::remove(dir / "status.log");
        // Truncating creates an empty err file, so its device and inode can be read before the
        // program starts.
        std::ofstream(dir / "err", std::ios::trunc).flush();
        struct stat st {};
        ASSERT_EQ(::stat((dir / "err").c_str(), &st), 0);
        // JOURNAL_STREAM holds "device:inode". If it matches the file behind standard error, the
        // program writes priorities; "1:1" matches no file, so it writes none.
        const std::string stream =
            journal ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) : std::string("1:1");
        // kind selects the program without a window for program_command and program_env.
        kind = ProgramKind::Headless;
        program = start_child(program_command(kind, {"--settings", dir.string()}),
                              {.env = program_env(kind, {"KIVRO_STATUS_LOG=" + (dir / "status.log").string(),
                                                         "JOURNAL_STREAM=" + stream}),
                               .err_file = (dir / "err").string()});
        // The run waits until the last expected line, the wait for the device, has been reported.
        ASSERT_TRUE(wait_for_status("COM3 getrennt", 1));
        ASSERT_EQ(interrupt_program(), 0);
        std::string want;
        // With the journal, each line starts with its syslog priority: <3> for the two error lines
        // and <6> for the informational one. Without it the lines are the same with no prefix.
        for (const auto& [priority, line] : lines) want += (journal ? priority : "") + line;
        EXPECT_EQ(read_text(dir / "err"), want) << "JOURNAL_STREAM=" << stream;
    }
}

}  // namespace
}  // namespace kivro::test
