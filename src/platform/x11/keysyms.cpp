// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/keysyms.h"

#include <X11/keysym.h>

namespace kivro::platform::x11 {

unsigned long keysym_for(const KeyAction& a) {
    switch (a.key) {
        case NamedKey::Enter: return XK_Return;
        case NamedKey::Backspace: return XK_BackSpace;
        case NamedKey::Left: return XK_Left;
        case NamedKey::Right: return XK_Right;
        case NamedKey::Up: return XK_Up;
        case NamedKey::Down: return XK_Down;
        case NamedKey::Tab: return XK_Tab;
        case NamedKey::Escape: return XK_Escape;
        case NamedKey::Delete: return XK_Delete;
        case NamedKey::Home: return XK_Home;
        case NamedKey::End: return XK_End;
        case NamedKey::Character: break;
    }
    const char32_t c = a.character;
    switch (c) {
        case U'\t': return XK_Tab;
        case U'\n':
        case U'\r': return XK_Return;
        case U'\b': return XK_BackSpace;
        case 0x1B: return XK_Escape;
        case 0x7F: return XK_Delete;
        default: break;
    }
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
    if (c < 0xA0) return 0;
    return 0x1000000 + c;
}

}  // namespace kivro::platform::x11
