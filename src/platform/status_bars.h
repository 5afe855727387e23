// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace kivro::platform {

// The two status bars of the main window. Texts are UTF-8.
enum class Bar { Upper, Lower };  // upper: StatusBar2 (one panel); lower: StatusBar1 (three panels)

class StatusBars {
public:
    virtual ~StatusBars() = default;
    // panel counts from 1.
    virtual void set_panel_text(Bar bar, int panel, const std::string& text) = 0;
};

}  // namespace kivro::platform
