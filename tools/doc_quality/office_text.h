// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reference text that no converter made: the words a Word or OpenDocument
// file keeps in its XML, text boxes included (a converter that drops them
// loses words against it). Word's paragraphs are its w:t runs, without the
// copies it keeps for older readers (mc:Fallback); OpenDocument's are the
// text of content.xml. One paragraph a line.
#include <filesystem>
#include <optional>
#include <string>

namespace kivro::tools {

// Nothing when the file is no Word or OpenDocument text that can be read.
std::optional<std::string> office_text(const std::filesystem::path& path);

}  // namespace kivro::tools
