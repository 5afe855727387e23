// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The key-injection notation: a keystroke string as the injectors take it.
//
//   a plain character     types itself (the string is UTF-8)
//   {ENTER} {BS} ...      a named key (names are case-insensitive)
//   {c}                   the character c literally, also "{{}" and "{}}"
//   ^ % +                 Ctrl, Alt, Shift held for the next key or group
//   ( ... )               a group: the modifiers before it hold for all of it
//   ~                     Enter
//
// The characters % + ~ ^ ( ) [ ] { } belong to the syntax and are typed by
// putting them in braces; [ and ] have no meaning of their own and also pass
// unbraced.
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_injector.h"

namespace kivro::keyboard {

using platform::KeyAction;
using platform::NamedKey;

// The key actions of a keystroke string, in order; nullopt when the string is
// not well-formed (unclosed brace or group, unknown key name, a modifier with
// no key after it, ill-formed UTF-8).
std::optional<std::vector<KeyAction>> parse_keys(std::string_view keys);

}  // namespace kivro::keyboard
