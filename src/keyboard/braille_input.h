// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The braille keyboard: in braille keyboard mode the dispatcher hands every
// non-empty key command here, and its chord is typed into the PC window that
// has the input focus.
#include <cstdint>
#include <functional>
#include <string>

#include "keyboard/braille_keyboard.h"
#include "phrases/phrases.h"
#include "platform/key_injector.h"
#include "platform/session_events.h"

namespace kivro::keyboard {

class BrailleInput : public BrailleKeyboard {
public:
    using Speaker = std::function<void(const std::string&)>;

    // What the device says instead of typing while the program itself has
    // the input focus.
    static constexpr const char* kOwnWindowWarning = phrases::kOwnWindowWarning;
    // What the device says, once for the chord, when a character of it has no
    // key on the user's keyboard layout and was left out.
    static constexpr const char* kCharacterNotOnKeyboard = phrases::kCharacterNotOnKeyboard;

    // `keys` may be null (no injection on this platform). `events` (may be
    // null) is told how the keys are typed, or why they cannot be, and the
    // characters left out; `warn` speaks to the device.
    BrailleInput(platform::KeyInjector* keys, platform::SessionEvents* events, Speaker warn = {});

    // Types the chord and returns once the target window has the keys. Chords
    // that type nothing are dropped silently; without key injection every
    // keystroke is dropped and the face is told so the first time.
    //
    // A chord is never typed into the program itself (it would work the
    // program's own lists, and a key on the main window ends the program):
    // while the input focus is there, the device hears kOwnWindowWarning once
    // each time the focus has come into the program, and again after the mode
    // was switched on anew.
    //
    // A character the keyboard has no key for is left out: the device hears
    // kCharacterNotOnKeyboard and the face is told the character.
    void type_braille_key(std::uint8_t key_code, std::uint8_t key_flags) override;
    // The mode was switched on: the face is told how the keys are typed, or
    // why they cannot be. False when they cannot.
    bool mode_switched_on();

private:
    void tell(const platform::SessionEvent& event);

    platform::KeyInjector* keys_;
    platform::SessionEvents* events_;
    bool told_unavailable_ = false;
    Speaker warn_;
    unsigned long warned_stay_ = 0;  // the focus's stay in the program last warned of
};

}  // namespace kivro::keyboard
