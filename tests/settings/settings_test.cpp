// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "settings/settings_text.h"
#include "recording_platform.h"

namespace kivro::settings {
namespace {

using test::MemorySettingsStore;

TEST(LoadSettings, EmptyStoreGivesTheDefaults) {
    MemorySettingsStore store;
    Options opt;
    opt.com_num = 7;  // whatever was there before is replaced
    opt.startpath = "/old";
    load_settings(store, opt);
    EXPECT_EQ(opt.com_num, 1);
    EXPECT_FALSE(opt.sw_hs);
    EXPECT_TRUE(opt.switch_ansi);
    EXPECT_FALSE(opt.switch_utf8);
    EXPECT_FALSE(opt.switch_binary);
    EXPECT_TRUE(opt.convert_documents);
    EXPECT_EQ(opt.startpath, "");
    EXPECT_FLOAT_EQ(opt.window_left, 0.1f);
    EXPECT_FLOAT_EQ(opt.window_top, 0.1f);
    EXPECT_FLOAT_EQ(opt.window_width, 0.55f);
    EXPECT_FLOAT_EQ(opt.window_height, 0.75f);
    EXPECT_FLOAT_EQ(opt.window_state, 0.0f);

    const auto p = apply_window_geometry(opt, {1000, 800});
    EXPECT_NEAR(p.left, 100, 1e-3);
    EXPECT_NEAR(p.top, 80, 1e-3);
    EXPECT_NEAR(p.width, 550, 1e-3);
    EXPECT_NEAR(p.height, 600, 1e-3);
    EXPECT_EQ(p.state, WindowState::Normal);
}

TEST(StoreSettings, EveryValueReadsBackAsWritten) {
    Options out;
    out.com_num = 16;
    out.sw_hs = true;
    out.switch_ansi = false;
    out.switch_utf8 = true;
    out.switch_binary = true;
    out.convert_documents = false;
    out.startpath = "/home/anna/Texte mit Umlaut ä/;=#[x]";
    out.window_left = 1.0f / 3.0f;
    out.window_top = -0.25f;   // off the screen: kept as it is
    out.window_width = 0.123456789f;
    out.window_height = 1.5f;
    out.window_state = 2.0f;

    MemorySettingsStore store;
    store_settings(store, out);
    EXPECT_EQ(store.values.size(), 12u);
    EXPECT_EQ(store.values["global/switch_utf8"], "true");
    EXPECT_EQ(store.values["global/convert_documents"], "false");
    EXPECT_EQ(store.values["global/com_num"], "16");
    EXPECT_EQ(store.values["global/sw_hs"], "true");

    Options in;
    load_settings(store, in);
    EXPECT_EQ(in.com_num, out.com_num);
    EXPECT_EQ(in.sw_hs, out.sw_hs);
    EXPECT_EQ(in.switch_ansi, out.switch_ansi);
    EXPECT_EQ(in.switch_utf8, out.switch_utf8);
    EXPECT_EQ(in.switch_binary, out.switch_binary);
    EXPECT_EQ(in.convert_documents, out.convert_documents);
    EXPECT_EQ(in.startpath, out.startpath);
    // Bit for bit, not just close.
    EXPECT_EQ(in.window_left, out.window_left);
    EXPECT_EQ(in.window_top, out.window_top);
    EXPECT_EQ(in.window_width, out.window_width);
    EXPECT_EQ(in.window_height, out.window_height);
    EXPECT_EQ(in.window_state, out.window_state);
}

// A hand-edited store must not break start-up: a value that is not of its type
// counts as absent, and the rest still loads.
TEST(LoadSettings, UnconvertibleValuesFallBackToTheirDefaults) {
    struct Case {
        const char* key;
        const char* text;
    };
    const std::vector<Case> bad = {
        {"appear/left", "links"},    {"appear/top", ""},          {"appear/width", "0.5x"},
        {"appear/height", "nan"},    {"appear/window", "3"},      {"appear/window", "1.5"},
        {"global/switch_binary", "ja"}, {"global/switch_ansi", "2"}, {"global/com_num", "COM3"},
        {"global/com_num", "0"},     {"global/com_num", "17"},    {"global/com_num", "99999999999999999999"},
        {"global/sw_hs", "yes"},     {"global/switch_utf8", "utf8"}, {"global/convert_documents", "immer"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        MemorySettingsStore store;
        store.values["global/startpath"] = "/srv/texte";
        store.values[c.key] = c.text;
        Options opt;
        load_settings(store, opt);
        const Options d;
        EXPECT_EQ(opt.window_left, d.window_left);
        EXPECT_EQ(opt.window_top, d.window_top);
        EXPECT_EQ(opt.window_width, d.window_width);
        EXPECT_EQ(opt.window_height, d.window_height);
        EXPECT_EQ(opt.window_state, d.window_state);
        EXPECT_EQ(opt.switch_binary, d.switch_binary);
        EXPECT_EQ(opt.switch_ansi, d.switch_ansi);
        EXPECT_EQ(opt.switch_utf8, d.switch_utf8);
        EXPECT_EQ(opt.convert_documents, d.convert_documents);
        EXPECT_EQ(opt.com_num, d.com_num);
        EXPECT_EQ(opt.sw_hs, d.sw_hs);
        EXPECT_EQ(opt.startpath, "/srv/texte");
    }
}

TEST(LoadSettings, AcceptsTheUsualHandWrittenForms) {
    MemorySettingsStore store;
    store.values["appear/left"] = " 0,25 ";
    store.values["appear/window"] = "2";
    store.values["global/switch_ansi"] = "False";
    store.values["global/sw_hs"] = "1";
    store.values["global/com_num"] = " 5";
    Options opt;
    load_settings(store, opt);
    EXPECT_EQ(opt.window_left, 0.25f);
    EXPECT_EQ(opt.window_state, 2.0f);
    EXPECT_FALSE(opt.switch_ansi);
    EXPECT_TRUE(opt.sw_hs);
    EXPECT_EQ(opt.com_num, 5);
}

TEST(WindowGeometry, NormalWindowIsCapturedAsFractionsOfTheScreen) {
    Options opt;
    capture_window_geometry(opt, {192, 108, 960, 540, WindowState::Normal}, {1920, 1080});
    EXPECT_FLOAT_EQ(opt.window_left, 0.1f);
    EXPECT_FLOAT_EQ(opt.window_top, 0.1f);
    EXPECT_FLOAT_EQ(opt.window_width, 0.5f);
    EXPECT_FLOAT_EQ(opt.window_height, 0.5f);
    EXPECT_EQ(opt.window_state, 0.0f);
    // The same fractions place the window alike on another screen.
    const auto p = apply_window_geometry(opt, {1280, 1024});
    EXPECT_NEAR(p.left, 128, 1e-3);
    EXPECT_NEAR(p.width, 640, 1e-3);
    EXPECT_NEAR(p.height, 512, 1e-3);
}

TEST(WindowGeometry, MinimizedOrMaximizedStoresTheStateAndKeepsTheNormalPlacement) {
    for (WindowState s : {WindowState::Minimized, WindowState::Maximized}) {
        Options opt;
        opt.window_left = 0.2f;
        opt.window_top = 0.3f;
        opt.window_width = 0.4f;
        opt.window_height = 0.5f;
        // Maximized: the window covers the screen; minimized: it has no useful size.
        capture_window_geometry(opt, {0, 0, 1920, 1080, s}, {1920, 1080});
        EXPECT_EQ(opt.window_state, static_cast<float>(static_cast<int>(s)));
        EXPECT_EQ(opt.window_left, 0.2f);
        EXPECT_EQ(opt.window_top, 0.3f);
        EXPECT_EQ(opt.window_width, 0.4f);
        EXPECT_EQ(opt.window_height, 0.5f);

        MemorySettingsStore store;
        store_settings(store, opt);
        Options next;
        load_settings(store, next);
        const auto p = apply_window_geometry(next, {1000, 1000});
        EXPECT_EQ(p.state, s);
        EXPECT_NEAR(p.left, 200, 1e-3);
        EXPECT_NEAR(p.height, 500, 1e-3);
    }
}

TEST(SettingsText, FloatTextIsShortAndExact) {
    EXPECT_EQ(float_to_text(0.1f), "0.1");
    EXPECT_EQ(float_to_text(2.0f), "2");
    EXPECT_FALSE(float_from_text("inf"));
    EXPECT_FALSE(float_from_text("1e40"));  // beyond float
}

// The character table from the two switches: UTF-8 wins over ANSI, and a
// settings file without switch_utf8 reads as before.
TEST(LoadSettings, CharacterTable) {
    struct Case {
        const char* ansi;  // nullptr: key absent
        const char* utf8;
        CharTable table;
    };
    const Case cases[] = {
        {nullptr, nullptr, CharTable::Ansi}, {"false", nullptr, CharTable::Ascii}, {"true", nullptr, CharTable::Ansi},
        {"true", "true", CharTable::Utf8},   {"false", "true", CharTable::Utf8},   {"false", "false", CharTable::Ascii},
    };
    for (const Case& c : cases) {
        MemorySettingsStore store;
        if (c.ansi) store.values["global/switch_ansi"] = c.ansi;
        if (c.utf8) store.values["global/switch_utf8"] = c.utf8;
        Options opt;
        load_settings(store, opt);
        EXPECT_EQ(opt.char_table(), c.table) << (c.ansi ? c.ansi : "-") << " " << (c.utf8 ? c.utf8 : "-");
    }
    // Chosen in the menu, stored and read back. UTF-8 leaves the ANSI switch
    // on, for a program that does not know the UTF-8 one.
    for (CharTable table : {CharTable::Utf8, CharTable::Ascii, CharTable::Ansi}) {
        Options out;
        out.set_char_table(table);
        EXPECT_EQ(out.char_table(), table);
        EXPECT_EQ(out.switch_ansi, table != CharTable::Ascii);
        MemorySettingsStore store;
        store_settings(store, out);
        Options in;
        load_settings(store, in);
        EXPECT_EQ(in.char_table(), table);
    }
}

// The options of one run replace the file's after loading; storing leaves
// the file's own values of what they touch, also a value that changed in the
// run (the device switched the handshake), and adds none it did not have.
TEST(RunChanges, HoldForTheRunAndAreNeverStored) {
    MemorySettingsStore store;
    store.values = {{"global/com_num", "4"}, {"global/sw_hs", "false"}, {"global/startpath", "/home/anna"}};
    const std::map<std::string, std::string> file = store.values;
    RunChanges run;
    run.com_num = 2;
    run.port_device = "/dev/pts/7";
    run.startpath = "/srv/eingang";
    run.sw_hs = true;
    run.char_table = CharTable::Utf8;
    run.switch_binary = true;

    Options opt;
    load_settings(store, opt);
    run.apply_to(opt);
    EXPECT_EQ(opt.com_num, 2);
    EXPECT_EQ(opt.port_device, "/dev/pts/7");
    EXPECT_EQ(opt.startpath, "/srv/eingang");
    EXPECT_TRUE(opt.sw_hs);
    EXPECT_EQ(opt.char_table(), CharTable::Utf8);
    EXPECT_TRUE(opt.switch_binary);

    opt.sw_hs = false;  // as the device may switch it
    opt.convert_documents = false;
    opt.window_left = 0.25f;
    store_settings(store, opt, run);
    for (const auto& [key, value] : file) EXPECT_EQ(store.values[key], value) << key;
    for (const char* absent : {"global/switch_ansi", "global/switch_utf8", "global/switch_binary"})
        EXPECT_EQ(store.values.count(absent), 0u) << absent;
    // What the run does not touch is stored as usual.
    EXPECT_EQ(store.values["global/convert_documents"], "false");
    EXPECT_EQ(store.values["appear/left"], "0.25");

    // Without changes every value is stored.
    store_settings(store, opt, {});
    EXPECT_EQ(store.values["global/com_num"], "2");
    EXPECT_EQ(store.values["global/switch_utf8"], "true");
}

}  // namespace
}  // namespace kivro::settings
