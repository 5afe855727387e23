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
    const std::string stroke = keystroke_for(key_code, key_flags);
    if (stroke.empty()) return;
    if (const unsigned long stay = keys_ ? keys_->focus_stay_in_this_program() : 0) {
        if (stay != warned_stay_ && warn_) warn_(kOwnWindowWarning);
        warned_stay_ = stay;
        return;
    }
    if (keys_ && keys_->available()) {
        // A string that is not well-formed types nothing at all.
        const auto actions = parse_keys(stroke);
        if (!actions || keys_->send_keys(*actions)) return;
        if (const std::u32string missing = keys_->characters_without_key(); !missing.empty()) {
            if (warn_) warn_(kCharacterNotOnKeyboard);
            tell(platform::CharactersWithoutKey{missing});
        }
        return;
    }
    if (told_unavailable_) return;
    told_unavailable_ = true;
    tell(platform::BrailleKeysDropped{keys_ ? keys_->unavailable_reason() : std::string()});
}

bool BrailleInput::mode_switched_on() {
    warned_stay_ = 0;
    if (keys_ && keys_->available()) {
        const std::string way = keys_->way_of_typing();
        if (!way.empty()) tell(platform::BrailleTyping{way});
        return true;
    }
    // Told now, the face need not be told again at the first chord.
    told_unavailable_ = true;
    tell(platform::BrailleCannotType{keys_ ? keys_->unavailable_reason() : std::string()});
    return false;
}

}  // namespace kivro::keyboard
