// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's message with one OK button, as its face uses it (QtMessageBox;
// tests record it).
#include <string>

namespace kivro::ui {

// Text is UTF-8, lines separated by "\r\n".
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show_ok(const std::string& text) = 0;
    // Takes a message still shown back once it is out of date (the port it
    // was about has opened); nothing when none is shown.
    virtual void dismiss() = 0;
};

}  // namespace kivro::ui
