// SPDX-License-Identifier: GPL-3.0-or-later
// What only the program without a window does, against kivro-sim on a
// pseudo-terminal: its options hold for one run, SIGTERM ends it as the quit
// action does (also in the middle of a reception), SIGUSR1 switches the
// braille keyboard, and a second one on the same port ends. Time limits are
// guards against a hang, never measurements.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_session.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kGreeting = "Bitte P C -Datei auswählen";
constexpr const char* kBrailleOn = "kivro wird nun als Braill eingabe für den P C verwendet";
// Without a display the program types through the kernel's uinput device; a
// machine without one (or without the right to it) gets this instead.
constexpr const char* kBrailleImpossible = "Braille-Eingabe nicht möglich";

class Headless : public ProgramSession {
protected:
    fs::path start;

    void SetUp() override {
        ProgramSession::SetUp();
        kind = ProgramKind::Headless;
        start = dir / "start";
        fs::create_directories(start);
    }
    // The settings of a device on `pty` with the start folder; `extra` lines
    // go into [global].
    void write_settings(const std::string& pty, const std::string& extra = "") {
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=1\nsw_hs=true\nstartpath=" << start.string() << "\n"
                                              << extra << "\n[ports]\nCOM1=" << pty << "\n";
    }
    // Waits until the program has written `line` on standard error.
    bool wait_for_said(const std::string& line) {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            const auto said = program_said();
            if (std::find(said.begin(), said.end(), line) != said.end()) return true;
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "not said: " << line;
        return false;
    }
    int stop_program(int signal) {
        expect_no_desktop(kind, program);
        ::kill(program, signal);
        const int code = wait_for_exit(program, 30s);
        if (code >= 0) program = -1;
        return code;
    }
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Headless, SigtermInTheMiddleOfAReceptionStoresNothingHalfButTheSettings) {
    std::ofstream(start / "Notizen.kvr") << "schon da\r\n";
    // The device falls silent after two text blocks: the program waits for the
    // third when the signal comes.
    std::ofstream(dir / "device.kvs") << "connect 30000\nsend-text \"Brief " << std::string(300, 'x')
                                      << "\" silent-after=2\nsilent 30000\nquit\n";
    const std::string pty = start_sim({(dir / "device.kvs").string()});
    write_settings(pty, "switch_binary=true");
    start_program((dir / "kivro_link.ini").string());
    ASSERT_TRUE(wait_for_status("empfangen: ", 1));

    EXPECT_EQ(stop_program(SIGTERM), 0);
    // Only the temporary files may hold the broken document (the next
    // reception deletes them), never a final name.
    for (const std::string& name : names_in(start))
        EXPECT_TRUE(name == "Notizen.kvr" || name == "kivrolink_temp.kvr" || name == "kivrolink_temp.kvi") << name;
    EXPECT_EQ(read_text(start / "Notizen.kvr"), "schon da\r\n");
    const std::string stored = read_text(dir / "kivro_link.ini");
    EXPECT_NE(stored.find("[appear]"), std::string::npos) << stored;
    EXPECT_NE(stored.find("switch_binary=true"), std::string::npos) << stored;
}

TEST_F(Headless, OptionsHoldForTheRunAndTheSettingsFileKeepsItsOwn) {
    const fs::path other = dir / "Eingang";
    fs::create_directories(other);
    std::ofstream(dir / "device.kvs") << "connect 30000\nchord none\nexpect \"" << kGreeting
                                      << "\"\nsend-text \"Brief an Anna\"\nidle 1000\nquit\n";
    const std::string pty = start_sim({(dir / "device.kvs").string()});
    // The file names no port device, the hardware handshake (a pseudo-terminal
    // has no modem lines) and another start folder.
    const std::string written = "[global]\ncom_num=4\nsw_hs=false\nswitch_binary=false\nstartpath=" + start.string() + "\n";
    std::ofstream(dir / "kivro_link.ini") << written;
    program = start_child(program_command(kind, {"--settings", (dir / "kivro_link.ini").string(), "--port", pty,
                                                 "--handshake", "software", "--folder", other.string(), "--mode",
                                                 "binary", "--table", "utf8"}),
                          {.env = program_env(kind, {"KIVRO_STATUS_LOG=" + (dir / "status.log").string()}),
                           .out_file = (dir / "out").string(),
                           .err_file = (dir / "err").string()});
    EXPECT_EQ(wait_for_sim(120s), 0);
    ASSERT_TRUE(wait_for_status("fertig", 1));
    EXPECT_EQ(names_in(other), (std::vector<std::string>{"Brief an Anna.kvi", "Brief an Anna.kvr"}));
    EXPECT_EQ(names_in(start), std::vector<std::string>{});

    EXPECT_EQ(stop_program(SIGTERM), 0);
    const std::string stored = read_text(dir / "kivro_link.ini");
    for (const std::string& kept :
         std::vector<std::string>{"com_num=4", "sw_hs=false", "switch_binary=false", "startpath=" + start.string()})
        EXPECT_NE(stored.find(kept + "\n"), std::string::npos) << kept << " missing in\n" << stored;
    for (const char* dropped : {"COM4=", "switch_utf8"})
        EXPECT_EQ(stored.find(dropped), std::string::npos) << dropped << " in\n" << stored;
    // What the options do not touch is stored as usual.
    EXPECT_NE(stored.find("[appear]"), std::string::npos) << stored;
}

TEST_F(Headless, Sigusr1SwitchesTheBrailleKeyboardAndTheDeviceHearsIt) {
    const std::string pty = start_sim({"-"});
    write_to_sim("connect 30000\n");
    write_settings(pty);
    program = start_child(program_command(kind, {"--settings", (dir / "kivro_link.ini").string(), "--braille-keyboard"}),
                          {.env = program_env(kind, {"KIVRO_STATUS_LOG=" + (dir / "status.log").string()}),
                           .out_file = (dir / "out").string(),
                           .err_file = (dir / "err").string()});
    ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));
    // On from the start: the first signal switches it off, the second on again.
    ::kill(program, SIGUSR1);
    ASSERT_TRUE(wait_for_said("kivrolink: kivro als Braille-Eingabe: aus"));
    ::kill(program, SIGUSR1);
    ASSERT_TRUE(wait_for_said("kivrolink: kivro als Braille-Eingabe: ein"));
    // The device hears it inside its next command, as when the menu switches it
    // on: the usual announcement where the program can type, else why not.
    const bool can_type = ::access("/dev/uinput", W_OK) == 0;
    write_to_sim(std::string("chord none\nexpect \"") + (can_type ? kBrailleOn : kBrailleImpossible) + "\"\nquit\n");
    EXPECT_EQ(wait_for_sim(60s), 0);
    EXPECT_EQ(stop_program(SIGINT), 0);
}

TEST_F(Headless, ASecondOneOnTheSamePortSaysItIsHeldAndEnds) {
    const std::string pty = start_sim({"-"});
    write_to_sim("connect 30000\n");
    write_settings(pty);
    start_program((dir / "kivro_link.ini").string());
    ASSERT_TRUE(wait_for_status("Verbindung aktiv", 1));

    fs::create_directories(dir / "second");
    std::ofstream(dir / "second" / "kivro_link.ini") << "[global]\ncom_num=1\nsw_hs=true\n\n[ports]\nCOM1=" << pty << "\n";
    const pid_t second = start_child(program_command(kind, {"--settings", (dir / "second").string()}),
                                     {.env = program_env(kind, {}), .err_file = (dir / "second" / "err").string()});
    EXPECT_EQ(wait_for_exit(second, 30s), 1);
    const std::string said = read_text(dir / "second" / "err");
    EXPECT_NE(said.find("kivrolink: kein Zugriff auf COM1: " + pty), std::string::npos) << said;
    EXPECT_NE(said.find("belegt"), std::string::npos) << said;
    // The first one goes on with its device and its settings file.
    write_to_sim(std::string("chord none\nexpect \"") + kGreeting + "\"\nquit\n");
    EXPECT_EQ(wait_for_sim(60s), 0);
    EXPECT_EQ(read_text(dir / "second" / "kivro_link.ini").find("[appear]"), std::string::npos);
    EXPECT_EQ(stop_program(SIGINT), 0);
}

}  // namespace
}  // namespace kivro::test
