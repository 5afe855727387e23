// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text forms of the stored values. Every value reads back exactly as written;
// a text that is not a value of the type yields nothing.
#include <optional>
#include <string>
#include <string_view>

namespace kivro::settings {

std::string float_to_text(float v);
// Finite numbers only; surrounding blanks are allowed, and a decimal comma is
// taken for a point.
std::optional<float> float_from_text(std::string_view text);

std::string bool_to_text(bool v);
// "true"/"false" in any case, and "1"/"0".
std::optional<bool> bool_from_text(std::string_view text);

// A whole decimal number, surrounding blanks allowed.
std::optional<long> int_from_text(std::string_view text);

}  // namespace kivro::settings
