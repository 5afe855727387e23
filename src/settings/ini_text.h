// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of an INI file: sections of key=value lines, as the settings file
// holds them. Values are read as Qt's INI files write them (quotes around
// values with blanks at the ends or with , ; =, backslash escapes, "@@" for a
// leading "@"), so that files written by earlier versions read the same.
#include <string>
#include <string_view>
#include <vector>

namespace kivro::settings {

struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;  // empty: the lines before the first section
    std::vector<IniEntry> entries;
};

struct IniText {
    std::vector<IniSection> sections;
    // The first line that is not INI text (binary bytes, not UTF-8, neither a
    // section, an entry nor a comment); 0 when every line is.
    int bad_line = 0;
};

IniText parse_ini(std::string_view text);
std::string format_ini(const std::vector<IniSection>& sections);

// One value as it stands after "key=" and back.
std::string ini_value_from_text(std::string_view raw);
std::string ini_value_to_text(std::string_view value);

}  // namespace kivro::settings
