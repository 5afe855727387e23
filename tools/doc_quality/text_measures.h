// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How well a document's text reads on the device, measured against a
// reference text of the same document made by another program.
#include <string>
#include <string_view>

namespace kivro::tools {

// The text as the device shows it: each character through the device's
// table (charset::cp1252_form), back in UTF-8; a sign the table lacks is '?'.
std::string device_view(std::string_view utf8);

struct Measures {
    long reference_words = 0;
    long arrived_words = 0;  // words of the reference found in the text, each as often as there
    long reference_kinds = 0;  // different words of the reference
    long arrived_kinds = 0;    // of those, the ones found in the text at least once
    long lines = 0;
    // Lines of layout noise, by kind.
    long grid = 0;         // table borders "+----+", rows "| a | b |"
    long empty_image = 0;  // "[]"
    long leaders = 0;      // ". . . ." of a table of contents
    long page_numbers = 0; // "12", "- 12 -", "xii" between lines of text; "Page 3 of 48"
    long repeated = 0;     // a line of 12 characters or more, from its fourth time on
    long markup = 0;       // tags of web pages as text
    long lost_signs = 0;   // '?' the device's table made of a character

    long noise() const { return grid + empty_image + leaders + page_numbers + repeated + markup; }
};

// `text` is the converted text as the program hands it to the device (UTF-8);
// words are runs of letters and digits, compared without case or accents
// after both texts went through what the device shows.
Measures measure(std::string_view text, std::string_view reference);

}  // namespace kivro::tools
