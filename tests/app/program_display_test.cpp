// SPDX-License-Identifier: GPL-3.0-or-later
// The real kivrolink program on an X server that answers (a private Xvfb):
// Qt starts there, and what it then cannot do it says in its own words.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "program_session.h"
#include "x_session.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;

class ProgramDisplay : public ProgramSession {
protected:
    VirtualDisplay x;
    void SetUp() override {
        ProgramSession::SetUp();
        if (auto why = x.start(); !why.empty()) GTEST_SKIP() << why << "; scripts/install-deps.sh installs xvfb";
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=3\n\n[ports]\nCOM3=" << (dir / "no-tty").string()
                                              << "\n";
    }
};

TEST_F(ProgramDisplay, QtsOwnReasonReachesStandardError) {
    start_program(dir.string(), {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=nosuch"});
    const int code = wait_for_exit(program, 30s);
    ASSERT_GE(code, 0) << "still running";
    program = -1;
    EXPECT_NE(code, 0);
    const std::string err = read_text(dir / "err");
    EXPECT_NE(err.find("Could not find the Qt platform plugin \"nosuch\""), std::string::npos) << err;
    EXPECT_NE(err.find("no Qt platform plugin could be initialized"), std::string::npos) << err;
    EXPECT_EQ(err.find("kein Bildschirm"), std::string::npos) << err;
}

// With no platform forced, the display DISPLAY names is found and used.
TEST_F(ProgramDisplay, TheDisplayTheEnvironmentNamesIsUsed) {
    start_program(dir.string(), {"DISPLAY=" + x.name(), "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    ASSERT_TRUE(wait_for_status("kein Zugriff auf COM3", 1));
    EXPECT_EQ(interrupt_program(), 0);
    EXPECT_EQ(read_text(dir / "err").find("kein Bildschirm"), std::string::npos);
}

}  // namespace
}  // namespace kivro::test
