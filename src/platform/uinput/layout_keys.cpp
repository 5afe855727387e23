// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/uinput/layout_keys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <memory>

namespace kivro::platform::uinput {
namespace {

constexpr xkb_keycode_t kXOffset = 8;  // XKB key codes are evdev codes + 8
// The keys of an ordinary keyboard; beyond lie media and vendor keys (a
// currency key among them) that X programs under Xwayland never see.
constexpr xkb_keycode_t kLastCode = 247;

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Deleter<xkb_state, xkb_state_unref>>;

// Keypad keysyms form one contiguous range, from KP_Space to KP_Equal; make drops a whole key as
// soon as any of its levels falls inside it.
bool is_keypad(xkb_keysym_t sym) { return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal; }

// The key whose first level is `sym`, 0 when none; the lowest code wins.
xkb_keycode_t key_with(xkb_keymap* keymap, xkb_keysym_t sym) {
    // Only the first level of the first layout counts, and that level must hold exactly one
    // symbol; returning at the first match is what makes the lowest code win.
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, kc, 0, 0, &syms) == 1 && syms[0] == sym) return kc;
    }
    return 0;
}

// The modifier mask a key sets while it is held.
xkb_mod_mask_t mask_of(xkb_keymap* keymap, xkb_keycode_t kc) {
    // A missing key (0) sets no modifiers; make relies on this, since an altgr mask of 0 then lets
    // only plain and Shift levels through.
    if (!kc) return 0;
    const State state(xkb_state_new(keymap));
    xkb_state_update_key(state.get(), kc, XKB_KEY_DOWN);
    return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_EFFECTIVE);
}

}  // namespace

// The keymap is compiled from the evdev rules and the pc105 model with no options; a null context
// or a layout that does not compile gives nullopt.
std::optional<LayoutKeys> LayoutKeys::make(const XkbLayout& layout) {
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return std::nullopt;
    const xkb_rule_names names{"evdev", "pc105", layout.layout.c_str(), layout.variant.c_str(), nullptr};
    const Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;

    // The layout decides which key gives the third level; Shift is the same key everywhere.
    const xkb_keycode_t shift_kc = KEY_LEFTSHIFT + kXOffset;
    // Right Alt is taken only when its first level is exactly ISO_Level3_Shift; otherwise the
    // lowest key that has it is used, or 0 when the layout has none.
    xkb_keycode_t altgr_kc = KEY_RIGHTALT + kXOffset;
    const xkb_keysym_t* right_alt = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap.get(), altgr_kc, 0, 0, &right_alt) != 1 ||
        right_alt[0] != XKB_KEY_ISO_Level3_Shift)
        altgr_kc = key_with(keymap.get(), XKB_KEY_ISO_Level3_Shift);
    const xkb_mod_mask_t shift = mask_of(keymap.get(), shift_kc);
    const xkb_mod_mask_t altgr = mask_of(keymap.get(), altgr_kc);

    LayoutKeys keys;
    keys.altgr_code_ = altgr_kc ? static_cast<std::uint16_t>(altgr_kc - kXOffset) : 0;
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap.get()); kc <= xkb_keymap_max_keycode(keymap.get()); ++kc) {
        // Codes below 8 would wrap around when 8 is subtracted, and codes above 247 lie outside
        // the range the uinput device announces.
        if (kc < kXOffset || kc - kXOffset > kLastCode) continue;
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap.get(), kc, 0);
        bool keypad = false;
        // First pass over all levels: one keypad symbol anywhere excludes the key before any
        // character is taken from it.
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap.get(), kc, 0, level, &syms) == 1 && is_keypad(syms[0])) keypad = true;
        }
        if (keypad) continue;
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap.get(), kc, 0, level, &syms) != 1) continue;
            const char32_t c = xkb_keysym_to_utf32(syms[0]);
            if (c < 0x20 || c == 0x7F) continue;  // none, or a control key
            std::array<xkb_mod_mask_t, 16> masks{};
            const std::size_t count = xkb_keymap_key_get_mods_for_level(keymap.get(), kc, 0, level, masks.data(), masks.size());
            for (std::size_t i = 0; i < count; ++i) {
                const xkb_mod_mask_t m = masks[i];
                // Only levels that Shift and the third-level key reach alone
                // (never through Caps Lock or Num Lock).
                if (m & ~(shift | altgr) || (altgr == 0 && m != 0 && m != shift)) continue;
                // The flags need the whole mask and a non-zero one: without the `shift &&` test, a
                // shift mask of 0 would make (m & 0) == 0 mark every press as shifted.
                const KeyPress press{static_cast<std::uint16_t>(kc - kXOffset), shift && (m & shift) == shift,
                                     altgr && (m & altgr) == altgr};
                // Plain costs 0, Shift 1, AltGr 2, both 3; a character found on several keys or
                // levels keeps the cheapest, and on a tie the first found, which is the lower code
                // and then the lower level.
                const int cost = press.shift + 2 * press.altgr;
                const auto it = keys.keys_.find(c);
                if (it == keys.keys_.end() || cost < it->second.shift + 2 * it->second.altgr) keys.keys_[c] = press;
            }
        }
    }
    return keys;
}

std::optional<KeyPress> LayoutKeys::key_for(char32_t c) const {
    const auto it = keys_.find(c);
    if (it == keys_.end()) return std::nullopt;
    return it->second;
}

std::uint16_t LayoutKeys::code_of(NamedKey key) {
    switch (key) {
        case NamedKey::Enter: return KEY_ENTER;
        case NamedKey::Backspace: return KEY_BACKSPACE;
        case NamedKey::Left: return KEY_LEFT;
        case NamedKey::Right: return KEY_RIGHT;
        case NamedKey::Up: return KEY_UP;
        case NamedKey::Down: return KEY_DOWN;
        case NamedKey::Tab: return KEY_TAB;
        case NamedKey::Escape: return KEY_ESC;
        case NamedKey::Delete: return KEY_DELETE;
        case NamedKey::Home: return KEY_HOME;
        case NamedKey::End: return KEY_END;
        case NamedKey::Character: break;
    }
    return 0;
}

std::uint16_t LayoutKeys::ctrl_code() { return KEY_LEFTCTRL; }
std::uint16_t LayoutKeys::alt_code() { return KEY_LEFTALT; }
std::uint16_t LayoutKeys::shift_code() { return KEY_LEFTSHIFT; }

}  // namespace kivro::platform::uinput
