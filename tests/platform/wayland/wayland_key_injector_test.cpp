// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_key_injector.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "wayland_session.h"

namespace kivro::platform::wayland {
namespace {

using namespace std::chrono_literals;

std::vector<KeyAction> characters(std::u32string_view text) {
    std::vector<KeyAction> out;
    for (char32_t c : text) out.push_back({.character = c});
    return out;
}

TEST(WaylandKeyInjector, WithoutACompositorIsUnavailable) {
    WaylandKeyInjector keys("/nonexistent/wayland-0");
    EXPECT_FALSE(keys.available());
    EXPECT_EQ(keys.unavailable_reason(), "kein Wayland");
    EXPECT_FALSE(keys.send_keys(characters(U"a")));
}

// Into a terminal of another program on sway, in raw mode, so every key's
// bytes arrive as the terminal sends them. The very first key of a fresh
// injector (and of a new keymap) must not be lost while the compositor is
// still taking the keymap.
TEST(WaylandKeyInjectorOnSway, TypesEveryCharacterAndKeyIntoTheFocusedWindow) {
    test::HeadlessSway sway;
    if (auto why = sway.start(); !why.empty()) {
        if (why.starts_with("no ")) GTEST_SKIP() << why;
        FAIL() << why;
    }
    test::FootTarget target;
    const std::string out = testing::TempDir() + "kivro-wayland-" + std::to_string(::getpid()) + ".txt";
    if (auto why = target.start(sway, "kivro-target", out); !why.empty()) {
        if (why.starts_with("no ")) GTEST_SKIP() << why;
        FAIL() << why << "\n" << sway.log();
    }
    ASSERT_TRUE(sway.focus("kivro-target", 10s));

    WaylandKeyInjector keys(sway.socket());
    ASSERT_TRUE(keys.available()) << keys.unavailable_reason();
    EXPECT_TRUE(keys.send_keys(characters(U"Grüße aus Köln ß €")));
    // A new keymap for each of the next two calls: the first key of each counts.
    EXPECT_TRUE(keys.send_keys(characters(U"ƒ→😀")));
    const std::vector<KeyAction> named{
        {.character = U'x'},
        {.key = NamedKey::Backspace},
        {.key = NamedKey::Left},
        {.key = NamedKey::Right, .ctrl = true},
        {.key = NamedKey::Up},
        {.key = NamedKey::Down},
        {.character = U'b', .alt = true},
        {.character = U'c', .ctrl = true},
        {.key = NamedKey::Enter},
    };
    EXPECT_TRUE(keys.send_keys(named));
    EXPECT_EQ(target.wait_for_end("\r", 10s),
              "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xC3\x9F \xE2\x82\xAC"
              "\xC6\x92\xE2\x86\x92\xF0\x9F\x98\x80"
              "x\x7F\x1B[D\x1B[1;5C\x1B[A\x1B[B\x1B" "b\x03\r");
    ::unlink(out.c_str());
}

}  // namespace
}  // namespace kivro::platform::wayland
