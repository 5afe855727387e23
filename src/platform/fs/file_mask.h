// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file mask as users of this program know it: "*" any run of characters,
// "?" one character, upper and lower case alike, several masks separated by
// ";". A mask that ends in ".*" also takes names without a dot, so "*.*"
// lists every file. A mask only ever names files of the open folder: one that
// holds a path ("/", "\", "..") or a control character is invalid.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::platform::fs {

class FileMask {
public:
    // Nothing for an invalid mask.
    static std::optional<FileMask> parse(std::string_view mask);

    bool matches(std::string_view name) const;
    // Same, for a name already folded with fold_name.
    bool matches_folded(std::string_view folded) const;
    // True for a mask that takes every name ("*", "*.*").
    bool takes_all() const { return takes_all_; }

private:
    std::vector<std::string> parts_;  // folded
    bool takes_all_ = false;
};

}  // namespace kivro::platform::fs
