// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's keyboard layout, read where the desktop keeps it. Keys typed
// through the kernel's uinput device are key codes that the desktop reads
// through this layout, so the injector must know it to press the right key.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kivro::platform::uinput {

struct XkbLayout {
    std::string layout;   // "de"
    std::string variant;  // "nodeadkeys"; empty: the layout's basic form

    bool operator==(const XkbLayout&) const = default;
};

// The first layout of each place's list: the one the desktop starts with.
// GNOME: the output of `gsettings get org.gnome.desktop.input-sources sources`,
// e.g. "[('xkb', 'de+nodeadkeys'), ('xkb', 'us')]".
std::optional<XkbLayout> layout_from_gnome_sources(std::string_view text);
// KDE: ~/.config/kxkbrc, [Layout] LayoutList, VariantList (only with Use=true).
std::optional<XkbLayout> layout_from_kxkbrc(std::string_view text);
// systemd-localed: /etc/X11/xorg.conf.d/00-keyboard.conf, Option "XkbLayout".
std::optional<XkbLayout> layout_from_xorg_conf(std::string_view text);
// Debian's /etc/default/keyboard: XKBLAYOUT=, XKBVARIANT=.
std::optional<XkbLayout> layout_from_default_keyboard(std::string_view text);

// Where find_layout looks; the defaults are the running session's.
struct LayoutPlaces {
    std::string desktop;      // $XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME", "KDE"
    std::string config_home;  // $XDG_CONFIG_HOME or ~/.config
    std::string system_root = "/";
    // The GNOME input sources as gsettings prints them; empty when not known.
    std::function<std::string()> gnome_sources;

    static LayoutPlaces of_this_session();
};

struct FoundLayout {
    XkbLayout layout;
    std::string source;  // where it was found, for the status line: "GNOME", "KDE", "INI", ...
};

// "Tastaturbelegung de(nodeadkeys) aus GNOME": how a way of typing names its
// layout in the status line (the source left out when empty), for the user
// to check.
std::string layout_text(const XkbLayout& layout, const std::string& source);

// The INI's choice when it names a layout; otherwise the desktop's own
// setting (GNOME, KDE), then systemd-localed's, then /etc/default/keyboard;
// "us" when none says.
FoundLayout find_layout(const LayoutPlaces& places, const XkbLayout& from_settings);

}  // namespace kivro::platform::uinput
