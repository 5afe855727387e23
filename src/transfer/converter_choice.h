// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which converter reads a document best. pandoc reads Word, OpenDocument and
// RTF as well as LibreOffice does and starts in a tenth of the time, but it
// drops text boxes (captions, worksheets and forms are built of them);
// LibreOffice reads them, and it alone reads old Word files. So a document
// with text boxes goes through LibreOffice where it is installed, and
// through pandoc when LibreOffice is missing or fails on it (its text without
// the boxes is better than none). The measurements behind this are in
// docs/documents.md.
#include <filesystem>

#include "transfer/document_format.h"

namespace kivro::transfer {

enum class Converter { None, Pandoc, Pdftotext, LibreOffice };

struct ConverterPlan {
    Converter first = Converter::None;
    // Tried when the first is not installed or fails on the document.
    Converter instead = Converter::None;
};

ConverterPlan converters_for(DocumentFormat format, bool holds_text_boxes);

// Whether the Word, OpenDocument or RTF document at `path` holds a text box,
// by the mark its format gives one. Looks at the first kMostScannedBytes of
// the document's text only.
bool holds_text_boxes(const std::filesystem::path& path, DocumentFormat format);

inline constexpr std::size_t kMostScannedBytes = 64u << 20;

}  // namespace kivro::transfer
