// SPDX-License-Identifier: GPL-3.0-or-later
// The braille keyboard from end to end: kivro-sim plays the device on a
// pseudo-terminal and types chords; the core receives them as key commands,
// turns them into keystrokes and injects them through XTest into a terminal
// window of another program on a private X server, which writes what it gets
// into a file. Time limits are guards against a hang, never measurements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/x11/x11_key_injector.h"
#include "pty_core_fixture.h"
#include "x_session.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kGuardTicks = 60 * 20;  // 60 s

// The device's script: the empty key command still answers while the mode is
// on; every other chord is typed and nothing is spoken for it.
constexpr const char* kTypingScript = R"(connect 20000
key 0
expect "kivro als P C -Tastatur eingeschaltet"
key 176      # B
key 75       # ä
key 114      # r
key 0 1      # blank key
key 85       # x
key 144 16   # thumb + dots 1 7: Backspace
key 128      # dot 7: the no-break space
key 119      # %
key 0 17     # thumb + blank key: Enter
key 0
expect "kivro als P C -Tastatur eingeschaltet"
quit
)";

// The core in braille keyboard mode against kivro-sim running `script`, with
// `keys` as the key injection, until the simulator ends.
struct CoreRun : PtyCoreFixture {
    std::vector<std::string> spoken;
    int exit_code = -1;
    std::string sim_errors;

    void run(const std::string& script, platform::KeyInjector& keys) {
        ASSERT_NO_FATAL_FAILURE(start_sim(script));
        ASSERT_NO_FATAL_FAILURE(attach_core(std::filesystem::temp_directory_path().string(), &keys));
        core().startup();
        core().set_braille_input(true);  // as the menu entry leaves it
        EXPECT_TRUE(run_until_sim_ends(kGuardTicks)) << "kivro-sim did not end";
        exit_code = sim().wait();
        sim_errors = sim().stderr_text();
        for (const auto& l : sim().lines())
            if (l.rfind("spricht", 0) == 0) spoken.push_back(l);
    }
};

const std::vector<std::string> kOnlyTheEmptyCommandSpeaks{"spricht: kivro als P C -Tastatur eingeschaltet",
                                                          "spricht: kivro als P C -Tastatur eingeschaltet"};

TEST(BrailleKeyboardEndToEnd, ChordsOnTheDeviceArriveInTheFocusedWindow) {
    VirtualDisplay display;
    if (auto why = display.start(); !why.empty()) GTEST_SKIP() << why << "; scripts/install-deps.sh installs xvfb";
    TerminalTarget target;
    const std::string out = testing::TempDir() + "kivro-braille-e2e-" + std::to_string(::getpid()) + ".txt";
    if (auto why = target.start(display.name(), "kivro-e2e-target", out); !why.empty()) {
        if (find_program("xterm").empty()) GTEST_SKIP() << why;
        FAIL() << why;
    }
    platform::x11::X11KeyInjector keys(display.name());
    ASSERT_TRUE(keys.available()) << keys.unavailable_reason();

    CoreRun run;
    ASSERT_NO_FATAL_FAILURE(run.run(kTypingScript, keys));
    EXPECT_EQ(run.exit_code, 0) << run.sim_errors;
    EXPECT_EQ(run.spoken, kOnlyTheEmptyCommandSpeaks);
    // Backspace took the x back; the dot 7 is the no-break space.
    EXPECT_EQ(target.wait_for_lines(1, 10s), "B\xC3\xA4r \xC2\xA0%\n");
    ::unlink(out.c_str());
}

// Without a display to type into, the keys are dropped, the status line says
// so once, and the device goes on as if they had been typed.
TEST(BrailleKeyboardEndToEnd, WithoutInjectionTheKeysAreDroppedAndTheLinkGoesOn) {
    platform::x11::X11KeyInjector keys(":65000");
    ASSERT_FALSE(keys.available());

    CoreRun run;
    ASSERT_NO_FATAL_FAILURE(run.run(kTypingScript, keys));
    EXPECT_EQ(run.exit_code, 0) << run.sim_errors;
    EXPECT_EQ(run.spoken, kOnlyTheEmptyCommandSpeaks);
    const auto& h = run.bars.history;
    EXPECT_EQ(std::count(h.begin(), h.end(), "Status: Braille-Eingabe: keine Tastatur-Einspeisung (kein X11)"), 1)
        << testing::PrintToString(h);
}

}  // namespace
}  // namespace kivro::test
