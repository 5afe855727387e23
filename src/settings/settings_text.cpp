// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kivro::settings {

namespace {

// The cast to unsigned char keeps bytes above 127 valid for isspace.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Sizes are compared first so std::equal never reads past the end of b.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string float_to_text(float v) {
    // The shortest text that reads back as the same float.
    char buf[32];
    // std::to_chars without a format gives the shortest form that reads back exactly, well under
    // 32 characters for a float.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::optional<float> float_from_text(std::string_view text) {
    std::string s(trim(text));
    // A decimal comma becomes a point, so "1,5" reads 1.5, while "1,000.5" turns into two points
    // and is refused.
    std::replace(s.begin(), s.end(), ',', '.');
    // std::from_chars takes no leading plus sign, so it is dropped first.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    float v = 0;
    const char* end = s.data() + s.size();
    const auto res = std::from_chars(s.data(), end, v);
    // from_chars accepts "inf" and "nan", and isfinite refuses them. A trailing rest such as "2px"
    // fails the end check.
    if (s.empty() || res.ec != std::errc{} || res.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string bool_to_text(bool v) { return v ? "true" : "false"; }

std::optional<bool> bool_from_text(std::string_view text) {
    const std::string_view s = trim(text);
    if (equals_ignoring_case(s, "true") || s == "1") return true;
    if (equals_ignoring_case(s, "false") || s == "0") return false;
    return std::nullopt;
}

std::optional<long> int_from_text(std::string_view text) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long v = 0;
    const char* end = s.data() + s.size();
    const auto res = std::from_chars(s.data(), end, v);
    // Overflow gives result_out_of_range, and "12abc" stops short of end; both give nothing.
    if (s.empty() || res.ec != std::errc{} || res.ptr != end) return std::nullopt;
    return v;
}

}  // namespace kivro::settings
