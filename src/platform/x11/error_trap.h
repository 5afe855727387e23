// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Xlib's default handler ends the process on a protocol error; while an
// ErrorTrap lives, errors are only noted. For the source files of this folder
// only (Xlib's macros clash with Qt and the standard library).
#include <X11/Xlib.h>

namespace kivro::platform::x11 {

class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // An error has come in since the trap was set. Errors come with the
    // server's replies: sync first where no request waited for one.
    bool caught() const;

private:
    XErrorHandler previous_;
};

}  // namespace kivro::platform::x11
