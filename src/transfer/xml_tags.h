// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start tags of an XML text, one after the other, with their attributes:
// enough to read a package's bookkeeping parts (relationships, container,
// manifest), which say everything in attributes. Not a parser: text,
// comments, processing instructions and end tags are passed over, and a
// broken text ends the walk without harm.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivro::transfer {

struct XmlTag {
    // The element's name without its namespace prefix ("manifest:file-entry"
    // gives "file-entry").
    std::string_view name;
    // Each attribute's name without prefix, and its value with the
    // character references read.
    std::vector<std::pair<std::string_view, std::string>> attributes;

    std::optional<std::string> attribute(std::string_view name) const;
};

// Calls `tag` for each start tag in turn until it returns false.
void for_each_tag(std::string_view xml, const std::function<bool(const XmlTag&)>& tag);

}  // namespace kivro::transfer
