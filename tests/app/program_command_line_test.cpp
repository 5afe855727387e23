// SPDX-License-Identifier: GPL-3.0-or-later
// The real kivrolink program from a terminal: help and version without a
// display, one clear line without a display, the settings file of a run, and
// what reaches standard error of the port and the link. Time limits are
// guards against a hang, never measurements.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// No display of any kind: neither X11 nor Wayland nor a platform forced by
// the caller's environment.
const std::vector<std::string> kNoDisplay{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

struct ProgramCommandLine : ::testing::Test {
    fs::path dir;
    pid_t program = -1, sim = -1;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kivrolink_cli_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        kill_child(program);
        kill_child(sim);
        fs::remove_all(dir);
    }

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

    // Starts the program on Qt's offscreen platform with its settings in `settings`.
    void start_offscreen(const std::string& settings) {
        program = start_child({KIVROLINK_PATH, "--settings", settings},
                              {.env = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                       "KIVRO_STATUS_LOG=" + (dir / "status.log").string()},
                               .out_file = (dir / "out").string(),
                               .err_file = (dir / "err").string()});
        ASSERT_GT(program, 0);
    }
    // Waits until the status line has shown `text` `times` times.
    bool wait_for_status(const std::string& text, std::size_t times) {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            if (count_of(read_text(dir / "status.log"), "StatusBar1.3\tStatus: " + text) >= times) return true;
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "status \"" << text << "\" not shown " << times << " times; status lines:\n"
                      << read_text(dir / "status.log") << "standard error:\n" << read_text(dir / "err");
        return false;
    }
    // Ctrl-C: the program ends the ordinary way and stores its settings.
    int interrupt() {
        ::kill(program, SIGINT);
        const int code = wait_for_exit(program, 30s);
        if (code >= 0) program = -1;
        return code;
    }
};

TEST_F(ProgramCommandLine, HelpAndVersionNeedNoDisplay) {
    const Run version = run({"--version"}, kNoDisplay);
    EXPECT_EQ(version.exit_code, 0) << version.err;
    EXPECT_EQ(version.out, std::string("kivrolink ") + KIVRO_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    for (const char* help : {"--help", "-h"}) {
        const Run r = run({help}, kNoDisplay);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        for (const char* option : {"--help", "--version", "--settings <path>", "kivro_link.ini"})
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
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--no-such-option"}, {"somefile"}, {"--settings"}}) {
        const Run r = run(args, kNoDisplay);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_NE(r.err.find("kivrolink --help"), std::string::npos) << r.err;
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
        start_offscreen(settings.string());
        ASSERT_TRUE(wait_for_status("kein Zugriff auf " + port, 1));
        ASSERT_EQ(interrupt(), 0);
        EXPECT_EQ(read_text(dir / "err").find("kein Zugriff"), read_text(dir / "err").rfind("kein Zugriff"));
        EXPECT_NE(read_text(dir / "err").find("kivrolink: kein Zugriff auf " + port + ": No such file or directory"),
                  std::string::npos)
            << read_text(dir / "err");
        const fs::path file = fs::is_directory(settings) ? settings / "kivro_link.ini" : settings;
        EXPECT_NE(read_text(file).find("[appear]"), std::string::npos) << file;
        fs::remove(dir / "err");
    }
    EXPECT_FALSE(fs::exists(dir / "config")) << "nothing goes to the per-user file";
}

TEST_F(ProgramCommandLine, LinkUpAndLinkLostEachSaidOnce) {
    std::ofstream(dir / "device.kvs") << "connect 30000\nidle 2000\nsilent 60000\n";
    const std::string sim_out = (dir / "sim.out").string();
    sim = start_child({KIVRO_SIM_PATH, (dir / "device.kvs").string()}, {.out_file = sim_out, .err_file = sim_out});
    std::string pty;
    for (int i = 0; i < 200 && pty.empty(); ++i) {
        const auto first = lines_of(read_text(dir / "sim.out"));
        if (!first.empty()) pty = first[0].substr(first[0].find(' ') + 1);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << read_text(dir / "sim.out");
    std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=1\nsw_hs=true\n\n[ports]\nCOM1=" << pty << "\n";
    start_offscreen(dir.string());
    ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));
    // The device fell silent: the handshake is tried again and again.
    ASSERT_TRUE(wait_for_status("PC wartet", 3));
    ASSERT_EQ(interrupt(), 0);
    std::vector<std::string> said;
    for (const std::string& line : lines_of(read_text(dir / "err")))
        if (line.rfind("kivrolink: ", 0) == 0) said.push_back(line);
    EXPECT_EQ(said, (std::vector<std::string>{"kivrolink: Verbindung aktiv",
                                              "kivrolink: Verbindung verloren, PC wartet auf den kivro"}))
        << read_text(dir / "err");
}

}  // namespace
}  // namespace kivro::test
