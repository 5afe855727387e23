// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/key_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivro::keyboard {
namespace {

// Builds a character action with the given modifiers; the named key is left at its default.
KeyAction ch(char32_t c, bool ctrl = false, bool alt = false, bool shift = false) {
    return {.character = c, .ctrl = ctrl, .alt = alt, .shift = shift};
}
// Builds a named-key action with the given modifiers and no character.
KeyAction named(NamedKey k, bool ctrl = false, bool alt = false, bool shift = false) {
    return {.key = k, .ctrl = ctrl, .alt = alt, .shift = shift};
}

struct Case {
    std::string keys;
    std::vector<KeyAction> expected;
};

// Braces name a key regardless of case ({enter}, {Bs}) or quote one literal character, a bare ~ is
// Enter, and UTF-8 is decoded to code points: C3 A4 gives U+00E4. ^, % and + set Ctrl, Alt and
// Shift on the next action, or on every action in a parenthesized group: "%(ab)c" puts Alt on a
// and b but not on c.
TEST(KeyNotation, ParsesWellFormedStrings) {
    const Case cases[] = {
        {"", {}},
        {"a", {ch('a')}},
        {"Ab 1", {ch('A'), ch('b'), ch(' '), ch('1')}},
        {"\xC3\xA4\xC2\xA0", {ch(0xE4), ch(0xA0)}},
        {"\xE2\x82\xAC", {ch(0x20AC)}},
        {"{ENTER}", {named(NamedKey::Enter)}},
        {"{enter}{Bs}{LEFT}{RIGHT}{UP}{DOWN}",
         {named(NamedKey::Enter), named(NamedKey::Backspace), named(NamedKey::Left), named(NamedKey::Right),
          named(NamedKey::Up), named(NamedKey::Down)}},
        {"~", {named(NamedKey::Enter)}},
        {"{%}{+}{~}{^}{(}{)}{[}{]}", {ch('%'), ch('+'), ch('~'), ch('^'), ch('('), ch(')'), ch('['), ch(']')}},
        {"{{}", {ch('{')}},
        {"{}}", {ch('}')}},
        {"{{}{}}", {ch('{'), ch('}')}},
        {"{\xC3\xA4}", {ch(0xE4)}},
        {"^{RIGHT}", {named(NamedKey::Right, true)}},
        {"^{LEFT}x", {named(NamedKey::Left, true), ch('x')}},
        {"%b", {ch('b', false, true)}},
        {"%B", {ch('B', false, true)}},
        {"+a", {ch('a', false, false, true)}},
        {"^%{DEL}", {named(NamedKey::Delete, true, true)}},
        {"^{%}", {ch('%', true)}},
        {"%(ab)c", {ch('a', false, true), ch('b', false, true), ch('c')}},
        {"^(%a{BS})", {ch('a', true, true), named(NamedKey::Backspace, true)}},
        {"[]", {ch('['), ch(']')}},
    };
    for (const auto& c : cases) {
        const auto got = parse_keys(c.keys);
        // ASSERT stops here so that an empty result is never dereferenced below.
        ASSERT_TRUE(got) << c.keys;
        EXPECT_EQ(*got, c.expected) << c.keys;
    }
}

// Rejected: unclosed, empty or unknown braces, a stray closer, a modifier with nothing after it,
// unbalanced parentheses, a modifier inside a group it already covers, and bad UTF-8 (a truncated
// sequence, 0xFF, the overlong C0 80).
TEST(KeyNotation, RejectsMalformedStrings) {
    for (const std::string bad :
         {"{", "{ENTER", "{}", "}", "a}", "{NOSUCHKEY}", "{ab}", "^", "a%", "%+", "(a", "a)", "^(a^)",
          "\xC3", "\xC3(", "\xFF", "\xC0\x80", "{\xC3}"}) {
        // A rejection is an empty result, not a partial list of actions.
        EXPECT_FALSE(parse_keys(bad)) << bad;
    }
}

}  // namespace
}  // namespace kivro::keyboard
