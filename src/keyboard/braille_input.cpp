// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/braille_input.h"

#include <utility>

#include "charset/utf8.h"
#include "keyboard/key_notation.h"
#include "keyboard/keystroke.h"

namespace kivro::keyboard {

BrailleInput::BrailleInput(platform::KeyInjector* keys, platform::SessionEvents* events, Speaker warn)
    : keys_(keys), events_(events), warn_(std::move(warn)) {}

void BrailleInput::tell(const platform::SessionEvent& event) {
    if (events_) events_->tell(event);
}

void BrailleInput::type_braille_key(std::uint8_t key_code, std::uint8_t key_flags) {
    // A chord with no keystroke is dropped here, before the focus is even checked.
    const std::string stroke = keystroke_for(key_code, key_flags);
    if (stroke.empty()) return;
    // A non-zero stay means the focus is inside this program. The warning is spoken once for each
    // stay; mode_switched_on() resets warned_stay_ to 0, so the next chord warns again. A null
    // keys_ counts as 0.
    if (const unsigned long stay = keys_ ? keys_->focus_stay_in_this_program() : 0) {
        if (stay != warned_stay_ && warn_) warn_(kOwnWindowWarning);
        warned_stay_ = stay;
        return;
    }
    if (keys_ && keys_->available()) {
        // A string that is not well-formed types nothing at all.
        const auto actions = parse_keys(stroke);
        // When parsing fails the chord is dropped silently; when send_keys succeeds the chord is
        // done.
        if (!actions || keys_->send_keys(*actions)) return;
        // send_keys failed: only characters that have no key lead to a warning and a report to the
        // face.
        if (const std::u32string missing = keys_->characters_without_key(); !missing.empty()) {
            if (warn_) warn_(kCharacterNotOnKeyboard);
            tell(platform::CharactersWithoutKey{missing});
        }
        return;
    }
    // The mode on from the start, or the desktop ended the leave: the chord
    // asks, and the face hears of the dialog as at switch-on.
    if (keys_ && keys_->leave() == platform::Leave::Unasked) {
        // The leave is asked for here; once it is awaited, the face hears of the dialog.
        ask_for_leave();
        if (keys_->leave() == platform::Leave::Awaited) tell(platform::BrailleAwaitingLeave{keys_->way_of_typing()});
    }
    if (keys_ && keys_->leave() == platform::Leave::Awaited) {
        if (warn_) warn_(kConfirmOnPc);
        return;
    }
    // BrailleKeysDropped is told only once, until tell_how_typed() finds the keys available again
    // and clears the flag.
    if (told_unavailable_) return;
    told_unavailable_ = true;
    tell(platform::BrailleKeysDropped{keys_ ? keys_->unavailable_reason() : std::string()});
}

bool BrailleInput::mode_switched_on() {
    warned_stay_ = 0;
    if (keys_ && !keys_->available()) {
        const platform::Leave leave = keys_->leave();
        // After a refusal the leave is asked for anew; while an answer is still awaited, it is not
        // asked again.
        if (leave == platform::Leave::Unasked || leave == platform::Leave::Refused) ask_for_leave();
    }
    return tell_how_typed();
}

const char* BrailleInput::switched_on_phrase() const {
    // The checks follow the same order as tell_how_typed(), so what the device hears matches what
    // the face was told.
    if (keys_ && keys_->available()) return phrases::kBrailleInputOn;
    if (keys_ && keys_->leave() == platform::Leave::Awaited) return kConfirmOnPc;
    return phrases::kBrailleInputImpossible;
}

void BrailleInput::announce_answers(const bool& mode_on, Speaker announce) {
    mode_on_ = &mode_on;
    announce_ = std::move(announce);
}

bool BrailleInput::tell_how_typed() {
    if (keys_ && keys_->available()) {
        told_unavailable_ = false;
        const std::string way = keys_->way_of_typing();
        if (!way.empty()) tell(platform::BrailleTyping{way});
        return true;
    }
    if (keys_ && keys_->leave() == platform::Leave::Awaited) {
        tell(platform::BrailleAwaitingLeave{keys_->way_of_typing()});
        return false;
    }
    // Told now, the face need not be told again at the first chord.
    told_unavailable_ = true;
    tell(platform::BrailleCannotType{keys_ ? keys_->unavailable_reason() : std::string()});
    return false;
}

void BrailleInput::ask_for_leave() {
    // The answer comes back through the callback to leave_answered().
    keys_->ask_for_leave([this] { leave_answered(); });
}

void BrailleInput::leave_answered() {
    // Switched off meanwhile: the answer waits for the next switch-on.
    if (!mode_on_ || !*mode_on_) return;
    tell_how_typed();
    if (announce_) announce_(switched_on_phrase());
}

}  // namespace kivro::keyboard
