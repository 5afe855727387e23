// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard/braille_input.h"

#include <utility>

#include "charset/utf8.h"
#include "keyboard/key_notation.h"
#include "keyboard/keystroke.h"

namespace kivro::keyboard {
namespace {

std::string utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) charset::append_utf8(out, c);
    return out;
}

}  // namespace

BrailleInput::BrailleInput(platform::KeyInjector* keys, StatusSink show_status, Speaker warn)
    : keys_(keys), show_status_(std::move(show_status)), warn_(std::move(warn)) {}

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
            if (show_status_) show_status_(std::string(kCharacterNotOnKeyboard) + ": " + utf8(missing));
        }
        return;
    }
    if (told_unavailable_) return;
    told_unavailable_ = true;
    const std::string reason = keys_ ? keys_->unavailable_reason() : std::string();
    if (show_status_)
        show_status_("Braille-Eingabe: keine Tastatur-Einspeisung" + (reason.empty() ? "" : " (" + reason + ")"));
}

bool BrailleInput::mode_switched_on() {
    warned_stay_ = 0;
    if (keys_ && keys_->available()) {
        const std::string way = keys_->way_of_typing();
        if (show_status_ && !way.empty()) show_status_("Braille-Eingabe über " + way);
        return true;
    }
    // Said now, the status line need not say it again at the first chord.
    told_unavailable_ = true;
    const std::string reason = keys_ ? keys_->unavailable_reason() : std::string();
    if (show_status_) show_status_(std::string(phrases::kBrailleInputImpossible) + (reason.empty() ? "" : ": " + reason));
    return false;
}

}  // namespace kivro::keyboard
