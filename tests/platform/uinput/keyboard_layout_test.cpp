// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/keyboard_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace kivro::platform::uinput {
namespace {

namespace fs = std::filesystem;

// Each case hands one reader the text of one place and expects its layout or nullopt; GNOME takes
// the first 'xkb' source past input methods and splits "de+nodeadkeys" at the plus, KDE counts
// only with Use=true inside [Layout], and the comma lists of localed and Debian give their first
// entry, so "ch,de" with "fr," yields ch(fr).
TEST(KeyboardLayout, ReadsEachPlaceTheDesktopKeepsItIn) {
    using Reader = std::optional<XkbLayout> (*)(std::string_view);
    struct Case {
        const char* place;
        // A plain function pointer, so cases in one table can name different parsers of the same
        // signature.
        Reader read;
        const char* text;
        std::optional<XkbLayout> expected;
    };
    const Case cases[] = {
        {"GNOME", layout_from_gnome_sources, "[('xkb', 'de+nodeadkeys'), ('xkb', 'us')]\n", XkbLayout{"de", "nodeadkeys"}},
        {"GNOME, input method first", layout_from_gnome_sources, "[('ibus', 'anthy'), ('xkb', 'fr')]", XkbLayout{"fr", ""}},
        {"GNOME, none set", layout_from_gnome_sources, "@a(ss) []\n", std::nullopt},
        {"KDE", layout_from_kxkbrc, "[Layout]\nDisplayNames=,\nLayoutList=de,us\nUse=true\nVariantList=neo,\n",
         XkbLayout{"de", "neo"}},
        {"KDE, layouts left to the system", layout_from_kxkbrc, "[Layout]\nLayoutList=de\nUse=false\n", std::nullopt},
        {"KDE, another section's list", layout_from_kxkbrc, "[Other]\nLayoutList=fr\n[Layout]\nUse=true\n", std::nullopt},
        {"localed", layout_from_xorg_conf,
         "# Written by systemd-localed(8)\nSection \"InputClass\"\n        Identifier \"system-keyboard\"\n"
         "        MatchIsKeyboard \"on\"\n        Option \"XkbLayout\" \"ch,de\"\n        Option \"XkbVariant\" \"fr,\"\n"
         "EndSection\n",
         XkbLayout{"ch", "fr"}},
        {"localed, commented out", layout_from_xorg_conf, "#        Option \"XkbLayout\" \"de\"\n", std::nullopt},
        {"/etc/default/keyboard", layout_from_default_keyboard,
         "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n",
         XkbLayout{"de", ""}},
        {"/etc/default/keyboard, unquoted", layout_from_default_keyboard, "XKBLAYOUT=fr\nXKBVARIANT=oss\n",
         XkbLayout{"fr", "oss"}},
        {"/etc/default/keyboard, empty", layout_from_default_keyboard, "XKBLAYOUT=\"\"\n", std::nullopt},
    };
    // The place streamed into the message tells which case failed, since every case shares this
    // one expectation.
    for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.place;
}

// A private system root and config folder with each place filled in as the
// case says; the INI's choice beats the desktop's, the desktop's beats the
// system's, and only the running desktop's own place counts.
TEST(KeyboardLayout, FindsTheLayoutInTheOrderOfThePlaces) {
    // One row per scenario; each text field is written to its file only when non-null.
    struct Case {
        const char* what;
        const char* desktop;
        XkbLayout ini;
        const char* gnome;  // nullptr: gsettings says nothing
        // nullptr leaves the file out of the tree, so the reader finds no file at all.
        const char* kxkbrc;
        const char* xorg_conf;
        const char* default_keyboard;
        // Both the layout and the source name it reports, down to "Vorgabe" when nothing was
        // found.
        FoundLayout expected;
    };
    // Each text is valid on its own, so only the desktop and the order decide which one wins.
    const char* kde = "[Layout]\nLayoutList=fr\nUse=true\n";
    const char* localed = "Option \"XkbLayout\" \"ch\"\n";
    const char* debian = "XKBLAYOUT=\"de\"\n";
    // "ubuntu:GNOME" still counts as GNOME; an empty GNOME list falls past the KDE file to
    // localed's ch; sway reads neither desktop's place; with no files at all the result is us.
    const Case cases[] = {
        {"INI first", "GNOME", {"fr", "oss"}, "[('xkb', 'us')]", kde, localed, debian, {{"fr", "oss"}, "INI"}},
        {"GNOME", "ubuntu:GNOME", {}, "[('xkb', 'us+intl')]", kde, localed, debian, {{"us", "intl"}, "GNOME"}},
        {"GNOME without sources", "GNOME", {}, "@a(ss) []", kde, localed, debian, {{"ch", ""}, "localed"}},
        {"KDE", "KDE", {}, "[('xkb', 'us')]", kde, localed, debian, {{"fr", ""}, "KDE"}},
        {"another desktop", "sway", {}, "[('xkb', 'us')]", kde, localed, debian, {{"ch", ""}, "localed"}},
        {"only Debian's file", "XFCE", {}, nullptr, nullptr, nullptr, debian, {{"de", ""}, "/etc/default/keyboard"}},
        {"nothing anywhere", "", {}, nullptr, nullptr, nullptr, nullptr, {{"us", ""}, "Vorgabe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case, so files written for an earlier case cannot answer a later
        // one.
        test::TempDir dir;
        const fs::path root = fs::path(dir.path) / "root", config = fs::path(dir.path) / "config";
        // The folders exist even when no file is written, so each absent place is a missing file,
        // not a missing folder.
        fs::create_directories(root / "etc/X11/xorg.conf.d");
        fs::create_directories(root / "etc/default");
        fs::create_directories(config);
        if (c.kxkbrc) std::ofstream(config / "kxkbrc") << c.kxkbrc;
        if (c.xorg_conf) std::ofstream(root / "etc/X11/xorg.conf.d/00-keyboard.conf") << c.xorg_conf;
        if (c.default_keyboard) std::ofstream(root / "etc/default/keyboard") << c.default_keyboard;
        LayoutPlaces places;
        places.desktop = c.desktop;
        places.config_home = config.string();
        places.system_root = root.string();
        // The empty string is what the callback returns when gsettings says nothing.
        const std::string gnome = c.gnome ? c.gnome : "";
        // Captures gnome by reference; it lives until the end of this iteration, past the
        // find_layout call.
        places.gnome_sources = [&] { return gnome; };
        // An empty INI layout ({}) lets the search go on to the desktop and system places.
        const FoundLayout found = find_layout(places, c.ini);
        EXPECT_EQ(found.layout, c.expected.layout);
        EXPECT_EQ(found.source, c.expected.source);
    }
}

}  // namespace
}  // namespace kivro::platform::uinput
