// SPDX-License-Identifier: GPL-3.0-or-later
// The keymap handed to the compositor, read back as a client reads it: a
// fresh xkbcommon keymap from its text, and what each key types there.
#include "platform/wayland/typing_keymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <vector>

namespace kivro::platform::wayland {
namespace {

// A client's view of a keymap: the text typed by a key with modifiers.
class Client {
public:
    // No default includes: the keymap text must compile without any XKB data on disk; keymap_
    // stays null if it does not compile.
    explicit Client(const std::string& text)
        : context_(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES), xkb_context_unref),
          keymap_(xkb_keymap_new_from_string(context_.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS),
                  xkb_keymap_unref) {}
    bool ok() const { return keymap_ != nullptr; }
    // XKB keycodes are evdev codes plus 8, so KEY_A (30) is keycode 38 here.
    xkb_keysym_t keysym(std::uint32_t evdev_code, std::uint32_t modifiers) const {
        auto state = with(modifiers);
        return xkb_state_key_get_one_sym(state.get(), evdev_code + 8);
    }
    // The zeroed 16-byte buffer leaves the string empty when the key types nothing.
    std::string utf8(std::uint32_t evdev_code, std::uint32_t modifiers) const {
        auto state = with(modifiers);
        char buf[16] = {};
        xkb_state_key_get_utf8(state.get(), evdev_code + 8, buf, sizeof buf);
        return buf;
    }
    bool active(std::uint32_t modifiers, const char* name) const {
        auto state = with(modifiers);
        return xkb_state_mod_name_is_active(state.get(), name, XKB_STATE_MODS_EFFECTIVE) == 1;
    }

private:
    // A new state per query, with the given mask as the depressed modifiers and no latched or
    // locked ones, so no query leaves modifiers behind for the next.
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> with(std::uint32_t modifiers) const {
        std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(xkb_state_new(keymap_.get()), xkb_state_unref);
        xkb_state_update_mask(state.get(), modifiers, 0, 0, 0, 0, 0);
        return state;
    }
    std::unique_ptr<xkb_context, void (*)(xkb_context*)> context_;
    std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap_;
};

TEST(TypingKeymap, EachCharacterIsTypedByItsKeyWhateverTheModifiers) {
    // Capitals, digits, umlauts and ß, punctuation of the notation's own
    // syntax, the no-break space, beyond Latin-1 and beyond the first plane.
    const std::u32string text = U"aZ9äÖüß€%{}~^ \u00a0ƒ→😀";
    const std::vector<char32_t> characters(text.begin(), text.end());
    // The map is built only for the characters passed in; make yields nothing on failure.
    const auto map = TypingKeymap::make(characters);
    ASSERT_TRUE(map);
    const Client client(map->text());  // nothing to include: no XKB data needed
    ASSERT_TRUE(client.ok()) << map->text();
    std::vector<std::uint32_t> codes;
    for (char32_t c : characters) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        ASSERT_TRUE(map->holds(c));
        const auto plain = map->key_for({.character = c});
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->modifiers, 0u);
        // X keycodes end at 255; with the offset of 8 that leaves evdev codes up to 247.
        EXPECT_LE(plain->code, 247u);  // X programs under Xwayland see it too
        EXPECT_EQ(client.keysym(plain->code, 0), xkb_utf32_to_keysym(c));
        // A Shift the user asked for does not make another character.
        const auto shifted = map->key_for({.character = c, .shift = true});
        EXPECT_EQ(client.keysym(shifted->code, shifted->modifiers), xkb_utf32_to_keysym(c));
        EXPECT_TRUE(client.active(shifted->modifiers, XKB_MOD_NAME_SHIFT));
        codes.push_back(plain->code);
    }
    // After sorting, equal codes sit side by side, so adjacent_find on {5, 5, 9} stops at the
    // first 5; end means every character has its own key.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "two characters on one key";
    // 'b' was never passed to make, so it has no key.
    EXPECT_FALSE(map->holds(U'b'));
    EXPECT_FALSE(map->key_for({.character = U'b'}));
}

// Only 'c' and 'x' get character keys; the named keys and newline must still resolve.
TEST(TypingKeymap, NamedKeysAndCtrlAndAltAsClientsReadThem) {
    const std::vector<char32_t> characters{U'c', U'x'};
    const auto map = TypingKeymap::make(characters);
    ASSERT_TRUE(map);
    const Client client(map->text());
    ASSERT_TRUE(client.ok());
    struct Case {
        KeyAction action;
        xkb_keysym_t keysym;
        std::vector<const char*> modifiers;
    };
    const Case cases[] = {
        {{.key = NamedKey::Enter}, XKB_KEY_Return, {}},
        {{.key = NamedKey::Backspace}, XKB_KEY_BackSpace, {}},
        {{.key = NamedKey::Right, .ctrl = true}, XKB_KEY_Right, {XKB_MOD_NAME_CTRL}},
        {{.key = NamedKey::Left}, XKB_KEY_Left, {}},
        {{.key = NamedKey::Up}, XKB_KEY_Up, {}},
        {{.key = NamedKey::Down}, XKB_KEY_Down, {}},
        {{.key = NamedKey::Tab}, XKB_KEY_Tab, {}},
        {{.key = NamedKey::Escape}, XKB_KEY_Escape, {}},
        {{.key = NamedKey::Delete}, XKB_KEY_Delete, {}},
        {{.key = NamedKey::Home}, XKB_KEY_Home, {}},
        {{.key = NamedKey::End}, XKB_KEY_End, {}},
        {{.character = U'\n'}, XKB_KEY_Return, {}},
        {{.character = U'x', .alt = true}, XKB_KEY_x, {XKB_MOD_NAME_ALT}},
        {{.character = U'c', .ctrl = true, .alt = true}, XKB_KEY_c, {XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT}},
    };
    // For each case the keysym must match and, of Ctrl, Alt and Shift, exactly the listed
    // modifiers must be active.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keysym);
        const auto key = map->key_for(c.action);
        ASSERT_TRUE(key);
        EXPECT_EQ(client.keysym(key->code, key->modifiers), c.keysym);
        for (const char* name : {XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, XKB_MOD_NAME_SHIFT})
            EXPECT_EQ(client.active(key->modifiers, name),
                      std::find(c.modifiers.begin(), c.modifiers.end(), std::string_view(name)) != c.modifiers.end())
                << name;
    }
    // Ctrl+C is the interrupt character to a terminal.
    const auto ctrl_c = map->key_for({.character = U'c', .ctrl = true});
    // With Ctrl active xkbcommon turns the 'c' into the control character 0x03.
    EXPECT_EQ(client.utf8(ctrl_c->code, ctrl_c->modifiers), "\x03");
    // C1 controls have no key.
    EXPECT_FALSE(map->key_for({.character = 0x85}));
}

// make must succeed with exactly capacity() characters and fail with one more, rather than
// dropping any.
TEST(TypingKeymap, HoldsAsManyCharactersAsItHasKeysForAndNoMore) {
    std::vector<char32_t> many;
    // Consecutive code points from 0x100 upward, all beyond Latin-1, until the list reaches the
    // capacity.
    for (char32_t c = 0x100; many.size() < TypingKeymap::capacity(); ++c) many.push_back(c);
    const auto full = TypingKeymap::make(many);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->holds(many.back()));
    EXPECT_GE(TypingKeymap::capacity(), 200u);
    // One character past the capacity, so make must refuse the whole list.
    many.push_back(0x4E00);
    EXPECT_FALSE(TypingKeymap::make(many));
}

}  // namespace
}  // namespace kivro::platform::wayland
