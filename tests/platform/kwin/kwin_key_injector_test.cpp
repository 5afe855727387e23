// SPDX-License-Identifier: GPL-3.0-or-later
// KWin's fake input on a private KWin whose session has the German layout:
// offered only to a program a desktop file names, the keys of that layout
// arriving in another program's window as the layout types them, and the
// compositor gone.
#include "platform/kwin/kwin_key_injector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kwin_session.h"
#include "temp_dir.h"

namespace kivro::platform::kwin {
namespace {

using namespace std::chrono_literals;

const uinput::FoundLayout kGerman{{"de", ""}, "KDE"};

// Starts KWin with the German layout, trusting this test program or not; an
// empty string once it is up.
std::string start_kwin(test::VirtualKwin& kwin, bool trust_this_program) {
    std::vector<std::string> trusted;
    if (trust_this_program) trusted.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    return kwin.start("de", trusted);
}

TEST(KwinKeyInjector, WithoutACompositorItSaysWhy) {
    const auto keys = KwinKeyInjector::open(kGerman, "/nonexistent/wayland-0");
    EXPECT_FALSE(keys->offered());
    EXPECT_FALSE(keys->available());
    EXPECT_EQ(keys->unavailable_reason(), "kein Wayland");
    const KeyAction a{.character = U'a'};
    EXPECT_FALSE(keys->send_keys({&a, 1}));
}

// KWin hides the interface from a program no desktop file names.
TEST(KwinKeyInjectorOnKwin, NotOfferedToAProgramWithoutADesktopFile) {
    test::VirtualKwin kwin;
    if (auto why = start_kwin(kwin, false); !why.empty()) {
        if (why.starts_with("no ")) GTEST_SKIP() << why;
        FAIL() << why;
    }
    const auto keys = KwinKeyInjector::open(kGerman, kwin.socket());
    EXPECT_FALSE(keys->offered());
    EXPECT_EQ(keys->unavailable_reason(), "Compositor ohne KWin-Fake-Input");
}

// Keys that sit elsewhere on a German keyboard than on a US one (Z and Y, the
// umlauts, AltGr for @ and {), Ctrl around a cursor key, and the very first
// key of a fresh connection; then the compositor ends.
TEST(KwinKeyInjectorOnKwin, TypesTheSessionsLayoutIntoTheFocusedWindow) {
    test::VirtualKwin kwin;
    if (auto why = start_kwin(kwin, true); !why.empty()) {
        if (why.starts_with("no ")) GTEST_SKIP() << why;
        FAIL() << why;
    }
    test::TempDir dir;
    test::KeyRecorder target;
    ASSERT_EQ(target.start(kwin, "kivro-target", dir.file("typed")), "") << kwin.log();

    const auto keys = KwinKeyInjector::open(kGerman, kwin.socket());
    ASSERT_TRUE(keys->available()) << keys->unavailable_reason();
    EXPECT_EQ(keys->way_of_typing(), "KWin Fake-Input (Wayland), Tastaturbelegung de aus KDE");
    std::vector<KeyAction> actions;
    for (char32_t c : std::u32string_view(U"zyäÖß@{")) actions.push_back({.character = c});
    actions.push_back({.key = NamedKey::Left, .ctrl = true});
    actions.push_back({.key = NamedKey::Enter});
    EXPECT_TRUE(keys->send_keys(actions));
    EXPECT_EQ(target.wait_for_end("\r", 10s), "zy\xC3\xA4\xC3\x96\xC3\x9F@{\x1B[1;5D\r");

    kwin.stop();
    EXPECT_FALSE(keys->send_keys(actions));
    EXPECT_FALSE(keys->available());
    EXPECT_EQ(keys->unavailable_reason(), "Wayland-Verbindung verloren");
}

}  // namespace
}  // namespace kivro::platform::kwin
