// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_key_injector.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/braille_input.h"
#include "keyboard/key_notation.h"
#include "platform/x11/keysyms.h"
#include "recording_platform.h"
#include "x_session.h"

namespace kivro::platform::x11 {
namespace {

using namespace std::chrono_literals;
using platform::KeyAction;
using platform::NamedKey;

// The key actions of a keystroke string in the braille keyboard's notation.
std::vector<KeyAction> keys_of(std::string_view notation) { return keyboard::parse_keys(notation).value(); }

TEST(Keysyms, CharactersAndNamedKeys) {
    struct Case {
        KeyAction action;
        unsigned long sym;
    };
    const Case cases[] = {
        {{.character = U'a'}, XK_a},
        {{.character = U'~'}, XK_asciitilde},
        {{.character = 0xE4}, XK_adiaeresis},
        {{.character = 0xA0}, XK_nobreakspace},
        {{.character = 0x192}, 0x1000192},  // ƒ: a Unicode keysym
        {{.character = 0x20AC}, 0x10020AC},
        {{.character = 0x7F}, XK_Delete},
        {{.character = U'\n'}, XK_Return},
        {{.character = 0x01}, 0},
        {{.character = 0x85}, 0},
        {{.key = NamedKey::Enter}, XK_Return},
        {{.key = NamedKey::Backspace}, XK_BackSpace},
        {{.key = NamedKey::Left}, XK_Left},
        {{.key = NamedKey::Down}, XK_Down},
    };
    for (const auto& c : cases) EXPECT_EQ(keysym_for(c.action), c.sym) << std::hex << static_cast<unsigned>(c.action.character);
}

// Sets environment variables for the test's lifetime and puts them back.
class ScopedEnv {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SessionWithoutX11, TellsWaylandAndMissingDisplayApart) {
    struct Case {
        const char* session_type;
        const char* wayland_display;
        const char* display;
        std::string reason;
    };
    const Case cases[] = {
        {"x11", nullptr, ":0", ""},
        {nullptr, nullptr, ":0", ""},
        {"wayland", nullptr, ":0", "Wayland"},
        {nullptr, "wayland-0", ":0", "Wayland"},
        {"tty", nullptr, nullptr, "kein X11"},
        {nullptr, nullptr, "", "kein X11"},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("XDG_SESSION_TYPE", c.session_type);
        env.set("WAYLAND_DISPLAY", c.wayland_display);
        env.set("DISPLAY", c.display);
        EXPECT_EQ(session_without_x11(), c.reason) << (c.session_type ? c.session_type : "-");
    }
}

TEST(X11KeyInjector, WithoutAServerIsUnavailableAndDropsKeys) {
    X11KeyInjector keys(":65000");
    EXPECT_FALSE(keys.available());
    EXPECT_EQ(keys.unavailable_reason(), "kein X11");
    EXPECT_FALSE(keys.send_keys(keys_of("a")));
}

TEST(X11KeyInjector, InAWaylandSessionIsUnavailable) {
    ScopedEnv env;
    env.set("XDG_SESSION_TYPE", "wayland");
    X11KeyInjector keys;
    EXPECT_FALSE(keys.available());
    EXPECT_EQ(keys.unavailable_reason(), "Wayland");
}

// Types into the terminal window of another program, which writes what it
// gets into a file: ä, ß and the no-break space have no key on the server's US
// keyboard map, G and B need Shift, and the terminal's line editing takes the
// Backspace.
TEST(X11KeyInjectorOnXvfb, TypesIntoTheFocusedWindowOfAnotherProgram) {
    test::VirtualDisplay display;
    if (auto why = display.start(); !why.empty()) GTEST_SKIP() << why << "; scripts/install-deps.sh installs xvfb";
    test::TerminalTarget target;
    const std::string out = testing::TempDir() + "kivro-x11-" + std::to_string(::getpid()) + ".txt";
    if (auto why = target.start(display.name(), "kivro-target", out); !why.empty()) {
        if (test::find_program("xterm").empty()) GTEST_SKIP() << why;
        FAIL() << why;
    }
    X11KeyInjector keys(display.name());
    ASSERT_TRUE(keys.available()) << keys.unavailable_reason();

    EXPECT_TRUE(keys.send_keys(keys_of("Gr\xC3\xBC\xC3\x9F" "e Tx{BS}{ENTER}")));

    // The braille keyboard sends the key actions of one keystroke string per chord.
    test::RecordingFace face;
    keyboard::BrailleInput braille(&keys, &face);
    const std::pair<int, int> chords[] = {
        {176, 0},   // B
        {75, 0},    // ä
        {114, 0},   // r
        {0, 1},     // blank key
        {85, 0},    // x
        {144, 16},  // thumb + dots 1 7: Backspace
        {75, 0},    // ä again, on the binding still in place
        {128, 0},   // dot 7: the no-break space
        {119, 0},   // %, sent as "{%}"
        {0, 16},    // thumb key: Enter
    };
    for (auto [code, flags] : chords) braille.type_braille_key(static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(flags));
    EXPECT_TRUE(face.events.empty());

    EXPECT_EQ(target.wait_for_lines(2, 10s), "Gr\xC3\xBC\xC3\x9F" "e T\n" "B\xC3\xA4r \xC3\xA4\xC2\xA0%\n");
    ::unlink(out.c_str());
}

// The injector knows when the input focus is in a window of this very program
// (keys typed then would land in the program itself), by the process number
// that toolkits put on their top-level windows, and tells each time the focus
// comes into the program from the stays before.
TEST(X11KeyInjectorOnXvfb, KnowsWhenTheFocusIsInThisProgramAndEachTimeItComesIn) {
    test::VirtualDisplay display;
    if (auto why = display.start(); !why.empty()) GTEST_SKIP() << why << "; scripts/install-deps.sh installs xvfb";
    test::TestWindows windows(display.name());
    const unsigned long ours = windows.top_level(::getpid());
    const unsigned long inside_ours = windows.inside(ours);
    const unsigned long our_menu = windows.top_level(::getpid());
    const unsigned long another_program = windows.top_level(::getpid() + 1);
    const unsigned long says_nothing = windows.top_level(0);

    X11KeyInjector keys(display.name());
    ASSERT_TRUE(keys.available());
    enum Stay { kElsewhere, kSameStay, kNewStay };
    struct Step {
        const char* what;
        std::function<void()> act;
        Stay expected;
    };
    const Step steps[] = {
        {"our top-level window", [&] { windows.focus(ours); }, kNewStay},
        {"looked at again", [] {}, kSameStay},
        {"a window inside it", [&] { windows.focus(inside_ours); }, kSameStay},
        {"our menu grabs the keyboard", [&] { windows.grab_keyboard(our_menu); }, kSameStay},
        {"and lets it go", [&] { windows.ungrab_keyboard(); }, kSameStay},
        {"another program's window", [&] { windows.focus(another_program); }, kElsewhere},
        {"back in ours", [&] { windows.focus(ours); }, kNewStay},
        {"out and back between two looks",
         [&] {
             windows.focus(another_program);
             windows.focus(ours);
         },
         kNewStay},
        {"a window that does not say", [&] { windows.focus(says_nothing); }, kElsewhere},
        {"no focus", [&] { windows.focus(test::TestWindows::kNoFocus); }, kElsewhere},
        {"the focus following the pointer, which is on another program's window",
         [&] {
             windows.focus(test::TestWindows::kPointerRoot);
             windows.point_at(another_program);
         },
         kElsewhere},
        {"the pointer onto a window inside ours", [&] { windows.point_at(inside_ours); }, kNewStay},
    };
    unsigned long last = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const unsigned long stay = keys.focus_stay_in_this_program();
        switch (s.expected) {
            case kElsewhere: EXPECT_EQ(stay, 0u); break;
            case kSameStay: EXPECT_EQ(stay, last); break;
            case kNewStay: EXPECT_NE(stay, 0u); EXPECT_NE(stay, last); break;
        }
        if (stay) last = stay;
    }
}

}  // namespace
}  // namespace kivro::platform::x11
