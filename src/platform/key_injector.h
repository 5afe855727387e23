#pragma once
// Key injection into the PC window that has the input focus.
#include <string>
#include <string_view>

namespace kivro::platform {

class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    // False when this desktop gives no way to inject keys (no X display, a
    // Wayland session, a display without the test extension).
    virtual bool available() const = 0;
    // Why not, in a few German words for the status line ("kein X11"); empty
    // while available.
    virtual std::string unavailable_reason() const = 0;

    // Types `keys`, a keystroke string in the notation of keyboard/key_notation.h
    // (UTF-8), into the window that has the input focus, and returns once the
    // display has taken the key events and handed them to that window. False
    // when nothing could be typed: unavailable, or a string that is not
    // well-formed (then no key at all is sent).
    virtual bool send_keys(std::string_view keys) = 0;
};

}  // namespace kivro::platform
