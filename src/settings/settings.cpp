// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings.h"

#include <string>

#include "settings/settings_text.h"

namespace kivro::settings {

namespace {

// Section names in the store: the window placement goes under appear, the options under global.
constexpr const char* kAppear = "appear";
constexpr const char* kGlobal = "global";

// Absent and unconvertible keys both leave the default in place.
void read_float(const platform::SettingsStore& store, const char* key, float& value) {
    // The current value goes in as the default text, so an absent key reads back the same float it
    // already held.
    if (auto v = float_from_text(store.get(kAppear, key, float_to_text(value)))) value = *v;
}

void read_bool(const platform::SettingsStore& store, const char* key, bool& value) {
    if (auto v = bool_from_text(store.get(kGlobal, key, bool_to_text(value)))) value = *v;
}

}  // namespace

void load_settings(const platform::SettingsStore& store, Options& opt) {
    // Starting from a fresh Options means nothing from an earlier load survives, and port_device,
    // which is never read, ends at its default.
    const Options defaults;
    opt = defaults;
    read_float(store, "left", opt.window_left);
    read_float(store, "top", opt.window_top);
    read_float(store, "width", opt.window_width);
    read_float(store, "height", opt.window_height);
    read_float(store, "window", opt.window_state);
    // Only the three states exist; anything else opens the window normal.
    if (opt.window_state != 0.0f && opt.window_state != 1.0f && opt.window_state != 2.0f)
        opt.window_state = defaults.window_state;
    read_bool(store, "switch_binary", opt.switch_binary);
    // The two switches are read separately; when both come out true, char_table() yields Utf8.
    read_bool(store, "switch_ansi", opt.switch_ansi);
    read_bool(store, "switch_utf8", opt.switch_utf8);
    read_bool(store, "convert_documents", opt.convert_documents);
    // The port menu offers COM1 to COM16 only.
    const auto com = int_from_text(store.get(kGlobal, "com_num", std::to_string(opt.com_num)));
    // The range is checked on the long before the cast, so "0", "17" or a number too large for
    // long all keep the default 1.
    if (com && *com >= 1 && *com <= 16) opt.com_num = static_cast<int>(*com);
    read_bool(store, "sw_hs", opt.sw_hs);
    // Taken as written, with no conversion or check.
    opt.startpath = store.get(kGlobal, "startpath", opt.startpath);
}

void store_settings(platform::SettingsStore& store, const Options& opt, const RunChanges& run) {
    store.set(kAppear, "left", float_to_text(opt.window_left));
    store.set(kAppear, "top", float_to_text(opt.window_top));
    store.set(kAppear, "width", float_to_text(opt.window_width));
    store.set(kAppear, "height", float_to_text(opt.window_height));
    store.set(kAppear, "window", float_to_text(opt.window_state));
    // Keys the run overrode keep whatever the file had. A run with char_table, for example, leaves
    // both switch_ansi and switch_utf8 as they were, and a key the file lacked stays absent.
    const auto set_global = [&](const char* key, const std::string& value) {
        if (!run.touches(key)) store.set(kGlobal, key, value);
    };
    set_global("switch_binary", bool_to_text(opt.switch_binary));
    set_global("switch_ansi", bool_to_text(opt.switch_ansi));
    set_global("switch_utf8", bool_to_text(opt.switch_utf8));
    set_global("convert_documents", bool_to_text(opt.convert_documents));
    set_global("com_num", std::to_string(opt.com_num));
    set_global("sw_hs", bool_to_text(opt.sw_hs));
    set_global("startpath", opt.startpath);
    store.sync();
}

WindowPlacement apply_window_geometry(const Options& opt, ScreenSize screen) {
    WindowPlacement p;
    // Fractions times the screen size: the defaults on a 1920 by 1080 screen give a window 1056 by
    // 810 at 192, 108.
    p.width = opt.window_width * screen.width;
    p.height = opt.window_height * screen.height;
    p.left = opt.window_left * screen.width;
    p.top = opt.window_top * screen.height;
    // After load_settings the value is 0, 1 or 2, so the cast names one of the three states.
    p.state = static_cast<WindowState>(static_cast<int>(opt.window_state));
    return p;
}

void capture_window_geometry(Options& opt, const WindowPlacement& current, ScreenSize screen) {
    opt.window_state = static_cast<float>(static_cast<int>(current.state));
    if (current.state != WindowState::Normal) return;
    // A zero screen would divide by zero, so the old fractions stay.
    if (screen.width <= 0 || screen.height <= 0) return;
    // For example, 1056 wide on a 1920 screen gives 0.55.
    opt.window_width = static_cast<float>(current.width / screen.width);
    opt.window_height = static_cast<float>(current.height / screen.height);
    opt.window_left = static_cast<float>(current.left / screen.width);
    opt.window_top = static_cast<float>(current.top / screen.height);
}

}  // namespace kivro::settings
