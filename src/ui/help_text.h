// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace kivro::ui {

// The help window's text: a header line, a blank line, then the numbered
// sections, each followed by a blank line. Lines end in CR LF. UTF-8.
const std::string& help_text();

}  // namespace kivro::ui
