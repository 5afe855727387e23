// SPDX-License-Identifier: GPL-3.0-or-later
// The real kivrolink program (with its window on Qt's offscreen platform, and
// without a window) against kivro-sim on a pseudo-terminal: the device user browses into a folder, hears its entries,
// marks two files and hears them as marked. Time limits are guards against a
// hang, never measurements.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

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

struct BrowsingSession : ::testing::TestWithParam<ProgramKind> {
    fs::path dir;
    pid_t sim = -1, program = -1;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kivrolink_browse_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        kill_child(program);
        kill_child(sim);
        fs::remove_all(dir);
    }
    // The path of the simulator's pseudo-terminal from its first output line.
    std::string wait_for_pty(const fs::path& out) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            const std::string text = read_text(out);
            const auto nl = text.find('\n');
            if (nl != std::string::npos) return text.rfind("pty: ", 0) == 0 ? text.substr(5, nl - 5) : std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
};

TEST_P(BrowsingSession, IntoAFolderMarkTwoFilesAndHearThemMarked) {
    const fs::path start = dir / "Briefe";
    fs::create_directories(start / "Post");
    for (const char* name : {"Anna.kvr", "Bernd.kvr", "Carla.kvr"}) std::ofstream(start / "Post" / name) << "x";

    // What the device hears, in order; every block is one line.
    const std::vector<std::string> heard{
        // The empty key command: greeting and the current entry (no files: the subfolder).
        "Bitte P C -Datei auswählen", "Verzeichnis", "post",
        // Enter: the device stands on the parent entry of the opened folder.
        "übergeordnetes Verzeichnis", "briefe",
        // Down: no subfolders, so the first file.
        "anna", ".", "kvr",
        "markiert",
        "bernd", ".", "kvr",
        "carla", ".", "kvr",
        "markiert",
        "bernd", ".", "kvr",
        "anna", ".", "kvr", "ist markiert",
        // Page down: the last file.
        "carla", ".", "kvr", "ist markiert",
    };
    const std::vector<std::string> chords{"none", "thumb", "dot6", "thumb+dots36", "dot6", "dot6", "thumb+dots36",
                                          "dot3", "dot3", "thumb+dots56"};
    std::string script = "connect 30000\n";
    for (const auto& c : chords) script += "chord \"" + c + "\"\n";
    for (const auto& h : heard) script += "expect \"" + h + "\"\n";
    script += "quit\n";
    std::ofstream(dir / "device.kvs") << script;

    const fs::path sim_out = dir / "sim.out";
    sim = start_child({KIVRO_SIM_PATH, (dir / "device.kvs").string()}, {.out_file = sim_out.string()});
    ASSERT_GT(sim, 0);
    const std::string pty = wait_for_pty(sim_out);
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << read_text(sim_out);

    const fs::path config = dir / "config";
    fs::create_directories(config / "kivro_link");
    std::ofstream(config / "kivro_link" / "kivro_link.ini")
        << "[global]\ncom_num=1\nsw_hs=true\nstartpath=" << start.string() << "\n\n[ports]\nCOM1=" << pty << "\n";
    program = start_child(program_command(GetParam()), {.env = program_env(GetParam(), {"XDG_CONFIG_HOME=" + config.string()}),
                                                        .out_file = (dir / "program.out").string()});
    ASSERT_GT(program, 0);

    // The simulator ends when its script has run through (0) or a step failed (1).
    const int sim_exit = wait_for_exit(sim, std::chrono::seconds(90));
    sim = -1;
    std::vector<std::string> got;
    std::istringstream lines(read_text(sim_out));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("spricht: ", 0) == 0) got.push_back(line.substr(9));
    EXPECT_EQ(sim_exit, 0);
    EXPECT_EQ(got, heard);

    // Ctrl-C is a quit action: the program ends normally.
    expect_no_desktop(GetParam(), program);
    ::kill(program, SIGINT);
    EXPECT_EQ(wait_for_exit(program, std::chrono::seconds(30)), 0);
    program = -1;
}

INSTANTIATE_TEST_SUITE_P(Programs, BrowsingSession, kivro::test::kBothPrograms, kivro::test::program_param_name);

}  // namespace
