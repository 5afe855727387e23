// SPDX-License-Identifier: GPL-3.0-or-later
// What the uinput injector presses for each character on real layouts (the
// keymaps xkbcommon compiles from the system's XKB data), recorded at the
// writer. Keys are named by the key at that place on a US keyboard; "A" on the
// French layout is the key that types "q" there.
#include "platform/uinput/uinput_key_injector.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <string>
#include <vector>

namespace kivro::platform::uinput {
namespace {

struct Recorder : KeyEventWriter {
    std::vector<std::pair<std::uint16_t, bool>>* events;
    explicit Recorder(std::vector<std::pair<std::uint16_t, bool>>* e) : events(e) {}
    bool key(std::uint16_t code, bool pressed) override {
        events->push_back({code, pressed});
        return true;
    }
};

std::string name_of(std::uint16_t code) {
    static const std::map<std::uint16_t, std::string> names = [] {
        std::map<std::uint16_t, std::string> n{
            {KEY_LEFTSHIFT, "Shift"}, {KEY_RIGHTALT, "AltGr"}, {KEY_LEFTCTRL, "Ctrl"},    {KEY_LEFTALT, "Alt"},
            {KEY_MINUS, "Minus"},     {KEY_EQUAL, "="},        {KEY_LEFTBRACE, "["},      {KEY_RIGHTBRACE, "]"},
            {KEY_SEMICOLON, ";"},     {KEY_APOSTROPHE, "'"},   {KEY_GRAVE, "`"},          {KEY_BACKSLASH, "\\"},
            {KEY_COMMA, ","},         {KEY_DOT, "."},          {KEY_SLASH, "/"},          {KEY_SPACE, "Space"},
            {KEY_ENTER, "Enter"},     {KEY_BACKSPACE, "BS"},   {KEY_LEFT, "Left"},        {KEY_RIGHT, "Right"},
            {KEY_UP, "Up"},           {KEY_DOWN, "Down"},      {KEY_102ND, "<>"},
        };
        const std::pair<std::uint16_t, const char*> rows[] = {{KEY_1, "1234567890"}, {KEY_Q, "QWERTYUIOP"},
                                                              {KEY_A, "ASDFGHJKL"}, {KEY_Z, "ZXCVBNM"}};
        for (auto [first, keys] : rows)
            for (int i = 0; keys[i]; ++i) n[static_cast<std::uint16_t>(first + i)] = std::string(1, keys[i]);
        return n;
    }();
    const auto it = names.find(code);
    return it != names.end() ? it->second : "#" + std::to_string(code);
}

// "Shift+G R" for Shift down, G down, G up, Shift up, R down, R up; a
// sequence that does not nest so is shown with "?" where it breaks.
std::string chords(const std::vector<std::pair<std::uint16_t, bool>>& events) {
    std::string out;
    std::vector<std::uint16_t> held;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto [code, pressed] = events[i];
        if (pressed && i + 1 < events.size() && events[i + 1] == std::pair{code, false}) {
            if (!out.empty()) out += ' ';
            for (auto m : held) out += name_of(m) + "+";
            out += name_of(code);
            ++i;
        } else if (pressed) {
            held.push_back(code);
        } else if (!held.empty() && held.back() == code) {
            held.pop_back();
        } else {
            out += " ?" + name_of(code);
        }
    }
    if (!held.empty()) out += " ?held";
    return out;
}

std::vector<KeyAction> characters(std::u32string_view text) {
    std::vector<KeyAction> out;
    for (char32_t c : text) out.push_back({.character = c});
    return out;
}

struct Typed {
    std::string keys;
    std::u32string without_key;
    bool all = false;
};

Typed type_on(const char* layout, std::span<const KeyAction> actions) {
    std::vector<std::pair<std::uint16_t, bool>> events;
    UinputKeyInjector keys(std::make_unique<Recorder>(&events), {layout, ""});
    EXPECT_TRUE(keys.available()) << keys.unavailable_reason();
    Typed t;
    t.all = keys.send_keys(actions);
    t.keys = chords(events);
    t.without_key = keys.characters_without_key();
    return t;
}

TEST(UinputKeyInjector, EachCharacterIsTheKeyAndModifiersOfTheLayout) {
    struct Case {
        const char* layout;
        std::u32string text;
        std::string keys;
    };
    const Case cases[] = {
        {"de", U"azyB19", "A Y Z Shift+B 1 9"},
        {"de", U"äÄöüß", "' Shift+' ; [ Minus"},
        {"de", U"?!@€%+-.{~ ", "Shift+Minus Shift+1 AltGr+Q AltGr+E Shift+5 ] / . AltGr+7 AltGr+] Space"},
        {"us", U"azyB19", "A Z Y Shift+B 1 9"},
        {"us", U"?!@%+-.{~ ", "Shift+/ Shift+1 Shift+2 Shift+5 Shift+= Minus . Shift+[ Shift+` Space"},
        {"fr", U"aqzwmB", "Q A W Z ; Shift+B"},
        {"fr", U"19&éèçà", "Shift+1 Shift+9 1 2 7 9 0"},
        {"fr", U"?,.%@€", "Shift+M M Shift+, Shift+' AltGr+0 AltGr+E"},
    };
    for (const auto& c : cases) {
        const Typed t = type_on(c.layout, characters(c.text));
        EXPECT_EQ(t.keys, c.keys) << c.layout;
        EXPECT_TRUE(t.all) << c.layout;
        EXPECT_TRUE(t.without_key.empty()) << c.layout;
    }
}

// Named keys sit on the same keys everywhere; Ctrl and Alt go around the
// layout's key for the letter, and a capital keeps its Shift.
TEST(UinputKeyInjector, NamedKeysAndCtrlAltCombinations) {
    const std::vector<KeyAction> actions{
        {.key = NamedKey::Enter},
        {.key = NamedKey::Backspace},
        {.key = NamedKey::Left},
        {.key = NamedKey::Right, .ctrl = true},
        {.key = NamedKey::Up},
        {.key = NamedKey::Down},
        {.character = U'b', .alt = true},
        {.character = U'B', .alt = true},
        {.character = U'a', .ctrl = true},
    };
    EXPECT_EQ(type_on("de", actions).keys, "Enter BS Left Ctrl+Right Up Down Alt+B Alt+Shift+B Ctrl+A");
    EXPECT_EQ(type_on("fr", actions).keys, "Enter BS Left Ctrl+Right Up Down Alt+B Alt+Shift+B Ctrl+Q");
}

// A character the layout has no key for (or only a dead key, whose meaning
// hangs on the next key) is left out, not typed as another one, and reported
// once; the rest is typed.
TEST(UinputKeyInjector, CharactersWithoutAKeyAreSkippedAndReported) {
    struct Case {
        const char* layout;
        std::u32string text;
        std::string keys;
        std::u32string without_key;
    };
    const Case cases[] = {
        {"us", U"Grüße", "Shift+G R E", U"üß"},
        {"us", U"ä€ä", "", U"ä€"},
        {"de", U"x^y", "X Z", U"^"},
        {"fr", U"äöü", "", U"äöü"},
    };
    for (const auto& c : cases) {
        const Typed t = type_on(c.layout, characters(c.text));
        EXPECT_EQ(t.keys, c.keys) << c.layout;
        EXPECT_FALSE(t.all) << c.layout;
        EXPECT_EQ(t.without_key, c.without_key) << c.layout;
    }
}

// The status line names the layout the keys are typed with, and where it came from.
TEST(UinputKeyInjector, SaysWhichLayoutItTypesWith) {
    std::vector<std::pair<std::uint16_t, bool>> events;
    UinputKeyInjector keys(std::make_unique<Recorder>(&events), {"de", "nodeadkeys"}, "", "GNOME");
    EXPECT_EQ(keys.way_of_typing(), "uinput, Tastaturbelegung de(nodeadkeys) aus GNOME");
}

TEST(UinputKeyInjector, WithoutTheDeviceOrTheLayoutItIsUnavailable) {
    UinputKeyInjector no_device(nullptr, {"de", ""}, "kein Zugriff auf /dev/uinput");
    EXPECT_FALSE(no_device.available());
    EXPECT_EQ(no_device.unavailable_reason(), "kein Zugriff auf /dev/uinput");
    EXPECT_FALSE(no_device.send_keys(characters(U"a")));

    std::vector<std::pair<std::uint16_t, bool>> events;
    UinputKeyInjector unknown(std::make_unique<Recorder>(&events), {"no-such-layout", ""});
    EXPECT_FALSE(unknown.available());
    EXPECT_EQ(unknown.unavailable_reason(), "Tastaturbelegung no-such-layout unbekannt");
    EXPECT_FALSE(unknown.send_keys(characters(U"a")));
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kivro::platform::uinput
