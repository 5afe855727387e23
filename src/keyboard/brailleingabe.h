#pragma once
// The braille keyboard: in braille keyboard mode the dispatcher hands every
// non-empty key command here, and its chord is typed into the PC window that
// has the input focus.
#include <cstdint>
#include <functional>
#include <string>

#include "keyboard/braille_keyboard.h"
#include "platform/key_injector.h"

namespace kivro::keyboard {

class Brailleingabe : public BrailleKeyboard {
public:
    using StatusSink = std::function<void(const std::string&)>;

    // `keys` may be null (no injection on this platform). `show_status` gets
    // the one status-line text that says injection is not available.
    Brailleingabe(platform::KeyInjector* keys, StatusSink show_status);

    // Types the chord and returns once the target window has the keys. Chords
    // that type nothing are dropped silently; without key injection every
    // keystroke is dropped and the status line says so the first time.
    void type_braille_key(std::uint8_t key_code, std::uint8_t key_flags) override;

private:
    platform::KeyInjector* keys_;
    StatusSink show_status_;
    bool told_unavailable_ = false;
};

}  // namespace kivro::keyboard
