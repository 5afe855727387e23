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
    // What the device says instead of typing while the desktop asks the PC
    // user for leave.
    static constexpr const char* kConfirmOnPc = phrases::kConfirmOnPc;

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
    // The mode was switched on: where the way of typing needs the PC user's
    // leave, it is asked for (anew after a refusal), and the face is told how
    // the keys are typed, that they wait for that leave, or why they cannot
    // be typed. True when they are typed from now on.
    //
    // While the leave is awaited, every chord is dropped and the device hears
    // kConfirmOnPc instead: typed later, it would land wherever the focus is
    // then, perhaps in the desktop's dialog itself. A chord that finds the
    // leave never asked for (the mode on from the start) or ended by the
    // desktop asks for it.
    bool mode_switched_on();
    // What the device hears for the mode going on, after mode_switched_on():
    // the usual announcement, kConfirmOnPc, or kBrailleInputImpossible.
    const char* switched_on_phrase() const;
    // Once the PC user has answered while `mode_on` holds, the face is told
    // as at switch-on and `announce` says the switched_on_phrase() to the
    // device (outside a key command: the core sees to when).
    void announce_answers(const bool& mode_on, Speaker announce);

private:
    void tell(const platform::SessionEvent& event);
    // Tells the face how the keys are typed, or why they cannot be; true
    // when they are typed.
    bool tell_how_typed();
    void ask_for_leave();
    void leave_answered();

    platform::KeyInjector* keys_;
    platform::SessionEvents* events_;
    bool told_unavailable_ = false;
    Speaker warn_;
    const bool* mode_on_ = nullptr;
    Speaker announce_;
    unsigned long warned_stay_ = 0;  // the focus's stay in the program last warned of
};

}  // namespace kivro::keyboard
