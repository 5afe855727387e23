// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of a PDF without what the printed page adds to it. pdftotext gives
// each page's lines and a page break (form feed) after each page; the page's
// top and bottom lines hold running heads and feet, "Page 3 of 48", bare page
// numbers and printers' slugs, which a reader of the text meets again on
// every page. Only lines near a page's top or bottom that come again on at
// least three pages count: the same line (the first one is kept, it may be
// the chapter's own heading), or a line whose number follows the page number
// (all of them go). A line that repeats in the body of the text, or a number
// near a page's end that does not count along with the pages, stays.
#include <string>
#include <string_view>

namespace kivro::transfer {

// The pages of pdftotext's output (lines ending in LF, pages ending in a form
// feed) as one text: the furniture above removed, a table of contents' dot
// leaders taken out of their lines, and the pages joined by an empty line,
// or by a line end alone where a paragraph goes on across the page break.
std::string pdf_text_without_furniture(std::string_view pdftotext_output);

}  // namespace kivro::transfer
