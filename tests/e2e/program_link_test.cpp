// SPDX-License-Identifier: GPL-3.0-or-later
// The real kivrolink program (with its window on Qt's offscreen platform, and
// without a window) against the kivro-sim device simulator on a pseudo-terminal, with a settings folder of its own.
// The program reports its status texts through KIVRO_STATUS_LOG.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "program_kind.h"
#include "text_files.h"

namespace {

using kivro::test::expect_no_desktop;
using kivro::test::kill_child;
using kivro::test::program_command;
using kivro::test::program_env;
using kivro::test::ProgramKind;
using kivro::test::read_text;
using kivro::test::start_child;
using kivro::test::wait_for_exit;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string read_line(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

struct ProgramTest : ::testing::TestWithParam<ProgramKind> {
    fs::path dir;
    fs::path config;
    fs::path ini;
    fs::path status_log;
    pid_t sim = -1;
    pid_t program = -1;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kivrolink_e2e_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        config = dir / "config";
        fs::create_directories(config / "kivro_link");
        ini = config / "kivro_link" / "kivro_link.ini";
        status_log = dir / "status.log";
    }
    void TearDown() override {
        kill_child(program);
        kill_child(sim);
        fs::remove_all(dir);
    }

    // Starts the simulator with a script; the path of its pseudo-terminal.
    std::string start_simulator(const std::string& script) {
        std::ofstream(dir / "device.kvs") << script;
        int out = -1;
        const std::string log = (dir / "sim.log").string();
        sim = start_child({KIVRO_SIM_PATH, (dir / "device.kvs").string()},
                                       {.out_file = log, .err_file = log, .out_pipe = &out});
        const std::string first = read_line(out);
        ::close(out);  // what the device speaks is of no interest here
        EXPECT_EQ(first.rfind("pty: ", 0), 0u) << first;
        return first.substr(5);
    }

    void start_program() {
        const std::string log = (dir / "program.log").string();
        program = start_child(program_command(GetParam()),
                              {.env = program_env(GetParam(), {"XDG_CONFIG_HOME=" + config.string(),
                                                               "KIVRO_STATUS_LOG=" + status_log.string()}),
                               .out_file = log,
                               .err_file = log});
        ASSERT_GT(program, 0);
    }

    // Sends `signal` and waits for the program's end; its exit code.
    int stop_program(int signal) {
        expect_no_desktop(GetParam(), program);
        ::kill(program, signal);
        const int code = wait_for_exit(program, std::chrono::seconds(20));
        if (code >= 0) program = -1;
        return code;
    }

    // Waits until the status panel has shown `text` after the first `after`
    // status lines; the number of status lines up to and including it.
    std::size_t wait_for_status(const std::string& text, std::size_t after, std::chrono::seconds limit) {
        const std::string want = "StatusBar1.3\tStatus: " + text;
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            std::istringstream log(read_text(status_log));
            std::size_t n = 0;
            for (std::string line; std::getline(log, line);) {
                if (line.rfind("StatusBar1.3\t", 0) != 0) continue;
                ++n;
                if (n > after && line.rfind(want, 0) == 0) return n;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "no status \"" << text << "\"; status log:\n"
                      << read_text(status_log) << "program output:\n"
                      << read_text(dir / "program.log");
        return 0;
    }
};

TEST_P(ProgramTest, LinkComesUpFallsBackWhenTheDeviceFallsSilentAndQuitStores) {
    // Keep the link for about two seconds, then say nothing at all.
    const std::string pty = start_simulator("connect 30000\nidle 2000\nsilent 60000\n");
    std::ofstream(ini) << "[global]\ncom_num=1\nsw_hs=true\nswitch_binary=true\n\n[ports]\nCOM1=" << pty << "\n";
    start_program();

    const std::size_t up = wait_for_status("Verbindung aktiv", 0, std::chrono::seconds(30));
    ASSERT_GT(up, 0u);
    ASSERT_GT(wait_for_status("PC wartet", up, std::chrono::seconds(30)), 0u);

    // Ctrl-C is a quit action: the main loop ends and the settings are stored.
    EXPECT_EQ(stop_program(SIGINT), 0);
    const std::string stored = read_text(ini);
    std::vector<std::string> lines;
    std::istringstream in(stored);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const char* want : {"[appear]", "left=0.1", "top=0.1", "width=0.55", "height=0.75", "window=0", "[global]",
                             "com_num=1", "sw_hs=true", "switch_ansi=true", "switch_utf8=false", "switch_binary=true",
                             "startpath=", "[ports]"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << " missing in\n" << stored;
    EXPECT_NE(stored.find("COM1=" + pty), std::string::npos);
}

// SIGTERM is the system closing the window: it ends at once and stores
// nothing. Without a window it is how a service ends, the quit action.
TEST_P(ProgramTest, MissingDeviceIsNamedInTheStatusLineAndSigtermStoresOnlyWithoutAWindow) {
    const std::string written = "[global]\ncom_num=2\n\n[ports]\nCOM2=" + (dir / "no-such-tty").string() + "\n";
    std::ofstream(ini) << written;
    start_program();
    // The message box holds nothing up; the status line also says why.
    ASSERT_GT(wait_for_status("kein Zugriff auf COM2: " + (dir / "no-such-tty").string(), 0, std::chrono::seconds(30)),
              0u);
    const std::string log = read_text(status_log);
    EXPECT_NE(log.find("Gerät nicht vorhanden"), std::string::npos) << log;

    EXPECT_EQ(stop_program(SIGTERM), 0);
    if (GetParam() == ProgramKind::Window) {
        EXPECT_EQ(read_text(ini), written);
    } else {
        const std::string stored = read_text(ini);
        EXPECT_NE(stored.find("[appear]"), std::string::npos) << stored;
        EXPECT_NE(stored.find("com_num=2"), std::string::npos) << stored;
    }
}

// Nobody presses OK (there is no screen): the program runs on without its
// port, and Ctrl-C ends it the ordinary way, storing the settings.
TEST_P(ProgramTest, WithoutItsPortTheProgramRunsOnAndCtrlCStores) {
    std::ofstream(ini) << "[global]\ncom_num=3\n\n[ports]\nCOM3=" << (dir / "no-such-tty").string() << "\n";
    start_program();
    ASSERT_GT(wait_for_status("kein Zugriff auf COM3: " + (dir / "no-such-tty").string(), 0, std::chrono::seconds(30)),
              0u);
    EXPECT_EQ(stop_program(SIGINT), 0);
    const std::string stored = read_text(ini);
    EXPECT_NE(stored.find("[appear]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("com_num=3"), std::string::npos) << stored;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, kivro::test::kBothPrograms, kivro::test::program_param_name);

}  // namespace
