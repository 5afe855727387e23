// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace kivro::platform {

// A modal message with one OK button. Text is UTF-8, lines separated by "\r\n".
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual void show_ok(const std::string& text) = 0;
};

}  // namespace kivro::platform
