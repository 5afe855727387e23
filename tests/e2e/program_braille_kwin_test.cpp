// SPDX-License-Identifier: GPL-3.0-or-later
// The braille keyboard through the real program on KDE Plasma's compositor:
// KWin on its virtual backend with the keyboard layout set for the session as
// KDE sets it (kxkbrc), kivrolink as a Wayland client of it (Qt's wayland
// platform) trusted with KWin's fake input by a desktop file that names it by
// its absolute path, as the installed one does, kivro-sim as the device on a
// pseudo-terminal, and a window of another program that records its keys.
// The PC user switches "kivro als Braille-Eingabe" on with Alt+X and Enter,
// typed through fake input of the test's own; with the focus on the other
// window the table of chords arrives there exactly as far as the layout has
// keys for it, the first key included, and the device hears of each
// character it has none for. Time limits are guards against a hang, never
// measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "braille_chords.h"
#include "kwin_session.h"
#include "platform/kwin/kwin_key_injector.h"
#include "program_session.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kAnnouncement = "spricht: kivro wird nun als Braill eingabe für den P C verwendet";
constexpr const char* kModeOn = "spricht: kivro als P C -Tastatur eingeschaltet";
constexpr const char* kNotOnKeyboard = "spricht: Zeichen nicht auf der Tastatur";

struct SessionLayout {
    const char* name;  // kxkbrc's LayoutList
    // The table's characters the layout has no key for (neither has the
    // no-break space; the US layout no umlaut and no ß).
    std::vector<std::string> without_key;
};

void PrintTo(const SessionLayout& l, std::ostream* os) { *os << l.name; }

struct ProgramBrailleOnKwin : ProgramSession, ::testing::WithParamInterface<SessionLayout> {};

TEST_P(ProgramBrailleOnKwin, SwitchedOnInTheMenuTheDeviceTypesIntoAnotherProgramsWindow) {
    const SessionLayout layout = GetParam();
    VirtualKwin kwin;
    const std::string this_test = std::filesystem::read_symlink("/proc/self/exe").string();
    if (auto why = kwin.start(layout.name, {KIVROLINK_PATH, this_test}); !why.empty()) {
        if (why.starts_with("no ")) GTEST_SKIP() << why;
        FAIL() << why;
    }
    KeyRecorder target;
    ASSERT_EQ(target.start(kwin, "kivro-target", (dir / "typed").string()), "") << kwin.log();

    std::vector<std::string> env = kwin.client_env();
    env.push_back("QT_QPA_PLATFORM=wayland");
    ASSERT_NO_FATAL_FAILURE(start_linked_program(env));

    // The PC user, in KivroLink's window: "Extras" by its access key, then
    // Enter on its one entry.
    ASSERT_TRUE(kwin.wait_for_window("org.kivrolink.kivrolink", 20s)) << kwin.log();
    ASSERT_TRUE(kwin.focus("org.kivrolink.kivrolink", 10s)) << kwin.log();
    const auto pc_keyboard = platform::kwin::KwinKeyInjector::open({{layout.name, ""}, "KDE"}, kwin.socket());
    ASSERT_TRUE(pc_keyboard->available()) << pc_keyboard->unavailable_reason();
    ASSERT_TRUE(pc_keyboard->send_keys(std::vector<platform::KeyAction>{{.character = U'x', .alt = true}}));
    ASSERT_TRUE(pc_keyboard->send_keys(std::vector<platform::KeyAction>{{.key = platform::NamedKey::Enter}}));
    // The program found the session's layout where KWin reads it.
    ASSERT_TRUE(wait_for_status(std::string("Braille-Eingabe über KWin Fake-Input (Wayland), Tastaturbelegung ") +
                                    layout.name + " aus KDE",
                                1));

    // The focus to the other program's window; the empty key command hears
    // the mode, then the table.
    ASSERT_TRUE(kwin.focus("kivro-target", 10s));
    write_to_sim("key 0\n" + braille_chord_script() + "quit\n");
    std::string typed;
    std::vector<std::string> heard{kAnnouncement, kModeOn};
    for (const auto& c : kBrailleChords) {
        if (std::ranges::find(layout.without_key, c.bytes) == layout.without_key.end())
            typed += c.bytes;
        else
            heard.push_back(kNotOnKeyboard);
    }
    EXPECT_EQ(target.wait_for_end("\r", 60s), typed);
    EXPECT_EQ(wait_for_sim(60s), 0);
    EXPECT_EQ(spoken(), heard);
    EXPECT_EQ(interrupt_program(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramBrailleOnKwin,
                         ::testing::Values(SessionLayout{"de", {"\xC2\xA0"}},
                                           SessionLayout{"us", {"\xC3\xA4", "\xC3\xB6", "\xC3\xBC", "\xC3\x84",
                                                                "\xC3\x9F", "\xC2\xA0"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kivro::test
