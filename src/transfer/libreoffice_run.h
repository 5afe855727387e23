// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LibreOffice as a converter: it writes the document as HTML (its plain text
// export leaves text boxes out; its HTML keeps them), which pandoc then reads
// as it reads any web page. It runs without a window, with a user profile of
// its own in the child's private folder (never the user's, which a running
// LibreOffice may hold, and which would hand the work to that one), and
// writes nothing but into that folder.
#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace kivro::transfer {

// The run that has LibreOffice write the document at `document` (an
// absolute path) as HTML; its output is that HTML.
platform::ChildRun libreoffice_html_run(const std::string& document);

// LibreOffice's HTML made ready for pandoc: an image whose description is
// only the name LibreOffice gave the object ("DrawObject1", "Image1") has no
// description.
std::string libreoffice_html_for_pandoc(std::string_view html);

// The line of LibreOffice's standard error that says why it wrote nothing
// (it ends with 0 all the same).
std::string libreoffice_complaint(std::string_view errors);

}  // namespace kivro::transfer
