// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/typing_keymap.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <memory>
#include <vector>

namespace kivro::platform::wayland {
namespace {

// X key codes are evdev codes + 8, and X has no key codes above 255.
constexpr std::uint32_t kXOffset = 8;
// 247: the highest evdev code whose X code, evdev code plus 8, still fits in 255.
constexpr std::uint32_t kLastCode = 255 - kXOffset;

struct Named {
    NamedKey key;
    std::uint32_t code;
    const char* keysym;
};

// On their usual codes, for programs that read the code of such a key.
constexpr std::array<Named, 11> kNamed{{
    {NamedKey::Enter, KEY_ENTER, "Return"},
    {NamedKey::Backspace, KEY_BACKSPACE, "BackSpace"},
    {NamedKey::Left, KEY_LEFT, "Left"},
    {NamedKey::Right, KEY_RIGHT, "Right"},
    {NamedKey::Up, KEY_UP, "Up"},
    {NamedKey::Down, KEY_DOWN, "Down"},
    {NamedKey::Tab, KEY_TAB, "Tab"},
    {NamedKey::Escape, KEY_ESC, "Escape"},
    {NamedKey::Delete, KEY_DELETE, "Delete"},
    {NamedKey::Home, KEY_HOME, "Home"},
    {NamedKey::End, KEY_END, "End"},
}};

// real_modifier is both the name given to modifier_map and the name whose index later yields the
// mask.
struct Modifier {
    std::uint32_t code;
    const char* keysym;
    const char* real_modifier;
};
constexpr Modifier kCtrl{KEY_LEFTCTRL, "Control_L", "Control"};
constexpr Modifier kAlt{KEY_LEFTALT, "Alt_L", "Mod1"};
constexpr Modifier kShift{KEY_LEFTSHIFT, "Shift_L", "Shift"};

// Codes of the named keys, the three modifiers and KEY_RESERVED (0); every other code up to 247 is
// free for characters.
bool reserved(std::uint32_t code) {
    if (code == KEY_RESERVED || code == kCtrl.code || code == kAlt.code || code == kShift.code) return true;
    return std::any_of(kNamed.begin(), kNamed.end(), [&](const Named& n) { return n.code == code; });
}

// Built once, in ascending order: 14 reserved codes are left out of 1 to 247, so capacity() is
// 233, and the first free code is 2 because 1 is Escape.
const std::vector<std::uint32_t>& free_codes() {
    static const std::vector<std::uint32_t> codes = [] {
        std::vector<std::uint32_t> v;
        for (std::uint32_t c = 1; c <= kLastCode; ++c)
            if (!reserved(c)) v.push_back(c);
        return v;
    }();
    return codes;
}

std::string key_name(std::uint32_t code) { return "<K" + std::to_string(code) + ">"; }

// Writes both halves of one key: code 2 gives "<K2> = 10;" in the keycodes section and the key's
// line in the symbols section.
void add_key(std::string& keycodes, std::string& symbols, std::uint32_t code, const std::string& keysym) {
    keycodes += "    " + key_name(code) + " = " + std::to_string(code + kXOffset) + ";\n";
    // The same symbol with and without Shift: a Shift held for the action
    // must not turn the key into another character.
    symbols += "    key " + key_name(code) + " { type = \"TWO_LEVEL\", [ " + keysym + ", " + keysym + " ] };\n";
}

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;

}  // namespace

std::size_t TypingKeymap::capacity() { return free_codes().size(); }
std::uint32_t TypingKeymap::ctrl_code() { return kCtrl.code; }
std::uint32_t TypingKeymap::alt_code() { return kAlt.code; }
std::uint32_t TypingKeymap::shift_code() { return kShift.code; }

std::optional<TypingKeymap> TypingKeymap::make(std::span<const char32_t> characters) {
    TypingKeymap map;
    std::string keycodes, symbols;
    for (const Named& n : kNamed) add_key(keycodes, symbols, n.code, n.keysym);
    // Each modifier key gets one level and a modifier_map line binding it to its real modifier, so
    // the compiled keymap has Control, Mod1 and Shift on these keys.
    for (const Modifier& m : {kCtrl, kAlt, kShift}) {
        keycodes += "    " + key_name(m.code) + " = " + std::to_string(m.code + kXOffset) + ";\n";
        symbols += "    key " + key_name(m.code) + " { [ " + m.keysym + " ] };\n";
        symbols += std::string("    modifier_map ") + m.real_modifier + " { " + key_name(m.code) + " };\n";
    }
    const auto& codes = free_codes();
    std::size_t next = 0;
    // Codes go out in order of first appearance: for "aba", 'a' gets code 2 and 'b' code 3;
    // repeats, characters that name a key, C0 and C1 controls and characters without a keysym take
    // none.
    for (char32_t c : characters) {
        if (map.characters_.count(c) || named_key_of(c) != NamedKey::Character) continue;
        const xkb_keysym_t sym = xkb_utf32_to_keysym(c);
        if (sym == XKB_KEY_NoSymbol || (c >= 0x80 && c < 0xA0) || c < 0x20) continue;
        // Only a character that has passed the checks above reaches this test, so exactly
        // capacity() such characters fit; one more gives nullopt rather than a keymap that lacks
        // it.
        if (next == codes.size()) return std::nullopt;
        char name[64];
        // A keysym with no name is skipped before its code is taken, so that code goes to the next
        // character.
        if (xkb_keysym_get_name(sym, name, sizeof name) <= 0) continue;
        add_key(keycodes, symbols, codes[next], name);
        map.characters_[c] = codes[next++];
    }

    // Codes 8 to 255 are declared; types and compat come from the system's complete sets, which is
    // why compiling needs XKB data.
    const std::string source = "xkb_keymap {\n  xkb_keycodes \"kivrolink\" {\n    minimum = 8;\n    maximum = 255;\n" +
                               keycodes +
                               "  };\n  xkb_types \"kivrolink\" { include \"complete\" };\n"
                               "  xkb_compat \"kivrolink\" { include \"complete\" };\n  xkb_symbols \"kivrolink\" {\n" +
                               symbols + "  };\n};\n";
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return std::nullopt;
    const Keymap keymap(
        xkb_keymap_new_from_string(context.get(), source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return std::nullopt;
    // Clients get the form xkbcommon writes: complete, with nothing to include.
    char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return std::nullopt;
    map.text_ = text;
    std::free(text);
    // One bit at the modifier's index in the compiled keymap, so index 2 gives 4; 0 when the
    // keymap lacks the name.
    const auto mask = [&](const Modifier& m) -> std::uint32_t {
        const xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap.get(), m.real_modifier);
        return i == XKB_MOD_INVALID ? 0 : 1u << i;
    };
    map.ctrl_ = mask(kCtrl);
    map.alt_ = mask(kAlt);
    map.shift_ = mask(kShift);
    return map;
}

std::optional<TypedKey> TypingKeymap::key_for(const KeyAction& a) const {
    NamedKey key = a.key;
    std::uint32_t code = 0;
    // Resolved the same way as in the injector: an explicit key first, otherwise a key the
    // character names.
    if (key == NamedKey::Character) key = named_key_of(a.character);
    if (key == NamedKey::Character) {
        const auto it = characters_.find(a.character);
        if (it == characters_.end()) return std::nullopt;
        code = it->second;
    } else {
        for (const Named& n : kNamed)
            if (n.key == key) code = n.code;
        if (!code) return std::nullopt;
    }
    // Shift only adds its mask: every character key has the same symbol on both levels, so Shift
    // never changes what arrives.
    return TypedKey{code, (a.ctrl ? ctrl_ : 0) | (a.alt ? alt_ : 0) | (a.shift ? shift_ : 0)};
}

}  // namespace kivro::platform::wayland
