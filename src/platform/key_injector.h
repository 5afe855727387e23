// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Key injection into the PC window that has the input focus. The braille
// keyboard works out what a chord types and hands typed key actions here; an
// injector only presses keys and never reads a notation.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kivro::platform {

enum class NamedKey {
    Character,
    Enter,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    Tab,
    Escape,
    Delete,
    Home,
    End,
};

// The named key a control character stands for (Enter for CR and LF, Tab,
// Backspace, Escape, Delete); Character for every other character.
inline NamedKey named_key_of(char32_t c) {
    switch (c) {
        case U'\n':
        case U'\r': return NamedKey::Enter;
        case U'\t': return NamedKey::Tab;
        case U'\b': return NamedKey::Backspace;
        case 0x1B: return NamedKey::Escape;
        case 0x7F: return NamedKey::Delete;
        default: return NamedKey::Character;
    }
}

// One key pressed and released, the modifiers held around it.
struct KeyAction {
    NamedKey key = NamedKey::Character;  // Character: the action types `character`
    char32_t character = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    bool operator==(const KeyAction&) const = default;
};

// Where the PC user's leave stands for a way of typing that asks for it in a
// dialog of the desktop before it types (the RemoteDesktop portal).
enum class Leave : std::uint8_t {
    NotNeeded,  // types without asking, or cannot type whatever the answer
    Unasked,    // not asked yet, or the desktop has ended what it gave
    Awaited,    // the dialog is open
    Given,
    Refused,    // unavailable_reason() says why
};

class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    // False when this desktop gives no way to inject keys (no X display, a
    // Wayland session, a display without the test extension).
    virtual bool available() const = 0;
    // Why not, in a few German words for the status line ("kein X11"); empty
    // while available.
    virtual std::string unavailable_reason() const = 0;
    // How this injector types, in a few words for the status line
    // ("XTest (X11)").
    virtual std::string way_of_typing() const { return {}; }

    // Types the actions, in order, into the window that has the input focus,
    // and returns once the display has taken the key events and handed them to
    // that window. False when not every action could be typed (unavailable, a
    // character with no key).
    virtual bool send_keys(std::span<const KeyAction> actions) = 0;
    // The characters the last send_keys passed over because the keyboard has
    // no key for them, each once, in order. Injectors that type any
    // character never pass one over.
    virtual std::u32string characters_without_key() const { return {}; }

    // Whether keys typed now would land in this program itself. 0 while the
    // input focus is in another program's window, or where the desktop cannot
    // say; while it is in one of this program's windows, the number of that
    // stay: the same for as long as the focus stays there, a new one each time
    // it comes back.
    virtual unsigned long focus_stay_in_this_program() { return 0; }

    virtual Leave leave() const { return Leave::NotNeeded; }
    // Asks the PC user (anew after a refusal) and returns at once: the
    // dialog may stay open for long, and the program goes on meanwhile.
    // `answered` is called once, from the event processing, when the answer
    // is in; available() then says which it was. Does nothing unless leave()
    // is Unasked or Refused.
    virtual void ask_for_leave(std::function<void()> answered) { (void)answered; }
};

}  // namespace kivro::platform
