// SPDX-License-Identifier: GPL-3.0-or-later
// The braille keyboard through the real program on a Wayland compositor: sway
// on its headless backend, kivrolink as a Wayland client of it (Qt's wayland
// platform, as on a user's sway desktop), kivro-sim as the device on a
// pseudo-terminal and foot running `cat` in raw mode as the program that
// receives the keys. The PC user switches "kivro als Braille-Eingabe" on with
// Alt+X and Enter, typed on a keyboard of the test's own. While KivroLink's
// window has the focus the chords are not typed and the device hears a
// warning once each time the focus has come in; with the focus on foot the
// whole table of chords arrives there exactly, the first key included. The
// program without a window, started in the same session, does the same. Time
// limits are guards against a hang, never measurements.
#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <string>
#include <vector>

#include "braille_chords.h"
#include "platform/wayland/wayland_key_injector.h"
#include "program_session.h"
#include "wayland_session.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAnnouncement = "spricht: kivro wird nun als Braill eingabe für den P C verwendet";
constexpr const char* kOwnWindow = "spricht: Eingabefokus ist bei kivro link";
constexpr const char* kModeOn = "spricht: kivro als P C -Tastatur eingeschaltet";

struct ProgramBrailleOnWayland : ProgramSession {
    bool wait_until_spoken(std::size_t count, std::chrono::seconds limit) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (spoken().size() >= count) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // sway and foot, the window that receives the keys, with the focus.
    void start_sway_and_target(HeadlessSway& sway, FootTarget& target) {
        if (auto why = sway.start(); !why.empty()) {
            if (why.starts_with("no ")) GTEST_SKIP() << why;
            FAIL() << why;
        }
        if (auto why = target.start(sway, "kivro-target", (dir / "typed").string()); !why.empty()) {
            if (why.starts_with("no ")) GTEST_SKIP() << why;
            FAIL() << why << "\n" << sway.log();
        }
    }
};

TEST_F(ProgramBrailleOnWayland, SwitchedOnInTheMenuTheDeviceTypesIntoAnotherProgramsWindow) {
    HeadlessSway sway;
    FootTarget target;
    ASSERT_NO_FATAL_FAILURE(start_sway_and_target(sway, target));
    if (IsSkipped()) return;

    std::vector<std::string> env = sway.client_env();
    env.push_back("QT_QPA_PLATFORM=wayland");
    ASSERT_NO_FATAL_FAILURE(start_linked_program(env));

    // The PC user, in KivroLink's window: "Extras" by its access key, then
    // Enter on its one entry.
    ASSERT_TRUE(sway.focus("kivrolink", 20s)) << sway.log();
    platform::wayland::WaylandKeyInjector pc_keyboard(sway.socket());
    ASSERT_TRUE(pc_keyboard.available()) << pc_keyboard.unavailable_reason();
    ASSERT_TRUE(pc_keyboard.send_keys(std::vector<platform::KeyAction>{{.character = U'x', .alt = true}}));
    ASSERT_TRUE(pc_keyboard.send_keys(std::vector<platform::KeyAction>{{.key = platform::NamedKey::Enter}}));
    // The status line says how the keys are typed once the mode is on.
    ASSERT_TRUE(wait_for_status("Braille-Eingabe über virtuelle Tastatur (Wayland)", 1));

    // KivroLink's own window has the focus: two chords, the announcement
    // (which waits for the device's next command) and one warning; the focus
    // away and back: the next chord, another warning.
    write_to_sim("key 16\nkey 176\n");
    ASSERT_TRUE(wait_until_spoken(2, 30s));
    ASSERT_TRUE(sway.focus("kivro-target", 10s));
    ASSERT_TRUE(sway.focus("kivrolink", 10s));
    write_to_sim("key 16\n");
    ASSERT_TRUE(wait_until_spoken(3, 30s));

    // The focus to the other program's window; the empty key command hears
    // the mode, then the table.
    ASSERT_TRUE(sway.focus("kivro-target", 10s));
    write_to_sim("key 0\n" + braille_chord_script() + "quit\n");
    EXPECT_EQ(target.wait_for_end("\r", 60s), braille_chords_typed());
    EXPECT_EQ(wait_for_sim(60s), 0);
    EXPECT_EQ(spoken(), (std::vector<std::string>{kAnnouncement, kOwnWindow, kOwnWindow, kModeOn}));
    EXPECT_EQ(interrupt_program(), 0);
}

// The program without a window inside the same Wayland session chooses as
// the window would: switched on by SIGUSR1, it types the table of chords
// through a virtual keyboard into the window that has the focus.
TEST_F(ProgramBrailleOnWayland, TheProgramWithoutAWindowTypesThroughTheCompositorToo) {
    HeadlessSway sway;
    FootTarget target;
    ASSERT_NO_FATAL_FAILURE(start_sway_and_target(sway, target));
    if (IsSkipped()) return;
    kind = ProgramKind::Headless;
    ASSERT_NO_FATAL_FAILURE(start_linked_program(sway.client_env()));
    ::kill(program, SIGUSR1);
    ASSERT_TRUE(wait_for_status("Braille-Eingabe über virtuelle Tastatur (Wayland)", 1));

    ASSERT_TRUE(sway.focus("kivro-target", 10s));
    write_to_sim("key 0\n" + braille_chord_script() + "quit\n");
    EXPECT_EQ(target.wait_for_end("\r", 60s), braille_chords_typed());
    EXPECT_EQ(wait_for_sim(60s), 0);
    EXPECT_EQ(spoken(), (std::vector<std::string>{kAnnouncement, kModeOn}));
    EXPECT_EQ(interrupt_program(), 0);
}

}  // namespace
}  // namespace kivro::test
