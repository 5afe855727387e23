// SPDX-License-Identifier: GPL-3.0-or-later
// The device's cable comes and goes: the real kivrolink program (with its
// window and without) against
// kivro-sim on a pseudo-terminal reached through a symlink, as udev names a
// USB adapter (and once named by its own node, which does not come back). The port is missing at the start, or the simulator goes away
// (it ends, or unplugs its cable) and comes back at the same path; nobody
// touches the program. Time limits are guards against a hang, never
// measurements.
#include <gtest/gtest.h>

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
constexpr const char* kGone = "COM1 getrennt – warte auf das Gerät";

class ProgramReplug : public ProgramSession, public ::testing::WithParamInterface<ProgramKind> {
protected:
    fs::path link, start;

    void SetUp() override {
        ProgramSession::SetUp();
        kind = GetParam();
        link = dir / "com1";
        start = dir / "start";
        fs::create_directories(start);
    }
    // COM1 is the symlink, which does not exist until a simulator makes it.
    void start_program_on_link(bool software_handshake = true) {
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=1\nsw_hs=" << (software_handshake ? "true" : "false")
                                              << "\nstartpath=" << start.string() << "\n\n[ports]\nCOM1="
                                              << link.string() << "\n";
        start_program((dir / "kivro_link.ini").string());
        // The program waits for the port before any simulator makes it.
        wait_for_status(kGone, 1);
    }
    // A simulator run at the link path with this script; its exit code.
    int run_sim(const std::string& name, const std::string& script) {
        std::ofstream(dir / name) << script;
        start_sim({"--link", link.string(), (dir / name).string()});
        return wait_for_sim(120s);
    }
    // The status texts in order.
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const std::string& line : lines_of(read_text(dir / "status.log")))
            if (line.rfind("StatusBar1.3\tStatus: ", 0) == 0) out.push_back(line.substr(line.find("Status: ") + 8));
        return out;
    }
    // How often the port was reported gone before the link last came up (the
    // simulator's end afterwards is reported too, perhaps after the test looked).
    std::size_t gone_before_last_link() const {
        const auto all = statuses();
        const auto last = std::find(all.rbegin(), all.rend(), "Verbindung aktiv").base();
        return static_cast<std::size_t>(std::count(all.begin(), last, kGone));
    }
    static std::string greeting_answered() { return std::string("chord none\nexpect \"") + kGreeting + "\"\n"; }
};

TEST_P(ProgramReplug, PortThatAppearsAfterTheStartIsTakenUp) {
    start_program_on_link();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(run_sim("device.kvs", "connect 30000\n" + greeting_answered() + "quit\n"), 0);
    EXPECT_EQ(gone_before_last_link(), 1u) << read_text(dir / "status.log");
    EXPECT_EQ(status_count("Verbindung aktiv"), 1u) << read_text(dir / "status.log");
}

TEST_P(ProgramReplug, DeviceThatEndsAndRunsAgainIsTakenUpAgain) {
    start_program_on_link();
    EXPECT_EQ(run_sim("first.kvs", "connect 30000\n" + greeting_answered() + "idle 1500\nquit\n"), 0);
    // The second run makes the same symlink to a new pseudo-terminal.
    EXPECT_EQ(run_sim("second.kvs", "connect 30000\n" + greeting_answered() + "quit\n"), 0);
    EXPECT_EQ(status_count("Verbindung aktiv"), 2u) << read_text(dir / "status.log");
    // Missing at the start, and again between the two runs.
    EXPECT_EQ(gone_before_last_link(), 2u) << read_text(dir / "status.log");
}

TEST_P(ProgramReplug, DeviceThatUnplugsWhileIdleIsTakenUpAgain) {
    start_program_on_link();
    EXPECT_EQ(run_sim("device.kvs", "connect 30000\nidle 1000\nreplug 1500\nconnect 30000\n" + greeting_answered() +
                                        "quit\n"),
              0);
    EXPECT_EQ(status_count("Verbindung aktiv"), 2u) << read_text(dir / "status.log");
    EXPECT_EQ(gone_before_last_link(), 2u) << read_text(dir / "status.log");
}

// Named by its own node, a pseudo-terminal does not come back: its number goes
// to the next terminal opened on the machine. The program asks for the port
// instead of waiting for a device there.
TEST_P(ProgramReplug, PseudoTerminalNamedByItsNodeAsksForThePortAgain) {
    std::ofstream(dir / "device.kvs") << "connect 30000\n" + greeting_answered() + "quit\n";
    const std::string pty = start_sim({(dir / "device.kvs").string()});
    ASSERT_EQ(pty.rfind("/dev/pts/", 0), 0u) << read_text(dir / "sim.out");
    write_settings_for(pty);
    start_program((dir / "kivro_link.ini").string());
    EXPECT_EQ(wait_for_sim(120s), 0);
    EXPECT_TRUE(wait_for_status("COM1 getrennt – Schnittstelle neu wählen", 1));
    EXPECT_EQ(status_count(kGone), 0u) << read_text(dir / "status.log");
    EXPECT_EQ(interrupt_program(), 0);
}

TEST_P(ProgramReplug, HardwareHandshakeFollowsADeviceSetToSoftware) {
    start_program_on_link(false);
    EXPECT_EQ(run_sim("device.kvs", "handshake software\nconnect 30000\n" + greeting_answered() + "quit\n"), 0);
    // The attempt after the switch is the one that connects.
    const std::vector<std::string> statuses = this->statuses();
    const auto at = std::find(statuses.begin(), statuses.end(), "Gerät verwendet Software-Handshake – PC stellt um");
    ASSERT_NE(at, statuses.end()) << read_text(dir / "status.log");
    ASSERT_NE(at + 1, statuses.end());
    EXPECT_EQ(*(at + 1), "Verbindung aktiv");
    // Kept like a menu choice: stored when the program ends.
    ASSERT_EQ(interrupt_program(), 0);
    EXPECT_NE(read_text(dir / "kivro_link.ini").find("sw_hs=true"), std::string::npos)
        << read_text(dir / "kivro_link.ini");
}

TEST_P(ProgramReplug, ReceptionCutByTheLossStoresNothing) {
    std::ofstream(start / "Notizen.kvr") << "schon da\r\n";
    start_program_on_link();
    // The device is sending a document when its cable comes out; once back,
    // it connects again and greets.
    const std::string text(300, 'x');
    EXPECT_EQ(run_sim("device.kvs", "connect 30000\n"
                                    "send-text \"Brief " + text + "\" silent-after=2\n"
                                    "replug 1500\n"
                                    "connect 30000\n" + greeting_answered() + "quit\n"),
              0);
    EXPECT_EQ(status_count("Verbindung aktiv"), 2u) << read_text(dir / "status.log");
    EXPECT_EQ(gone_before_last_link(), 2u) << read_text(dir / "status.log");

    // Only the temporary files may hold the broken document (the next
    // reception deletes them), never a final name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(start)) {
        const std::string name = e.path().filename().string();
        if (name != "kivrolink_temp.kvr" && name != "kivrolink_temp.kvi") names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"Notizen.kvr"});
    EXPECT_EQ(read_text(start / "Notizen.kvr"), "schon da\r\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramReplug, kBothPrograms, program_param_name);

}  // namespace
}  // namespace kivro::test
