// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/converter_choice.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "transfer/package_signs.h"
#include "transfer/zip_archive.h"

namespace kivro::transfer {

namespace {

// Whether the file holds one of `marks` in its first `most` bytes.
bool file_holds(const std::filesystem::path& path, const std::vector<std::string>& marks, std::size_t most) {
    std::ifstream in(path, std::ios::binary);
    std::string window;
    std::vector<char> piece(64 * 1024);
    std::size_t longest = 0;
    for (const std::string& m : marks) longest = std::max(longest, m.size());
    for (std::size_t read = 0; in && read < most;) {
        in.read(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), most - read)));
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        read += n;
        window.append(piece.data(), n);
        for (const std::string& m : marks)
            if (window.find(m) != std::string::npos) return true;
        window.erase(0, window.size() - std::min(window.size(), longest - 1));
    }
    return false;
}

}  // namespace

ConverterPlan converters_for(DocumentFormat format, bool holds_text_boxes) {
    switch (format) {
        case DocumentFormat::Docx:
        case DocumentFormat::Odt:
        case DocumentFormat::Rtf:
            if (holds_text_boxes) return {Converter::LibreOffice, Converter::Pandoc};
            return {Converter::Pandoc, Converter::None};
        case DocumentFormat::Epub:
        case DocumentFormat::Html:
        case DocumentFormat::Markdown: return {Converter::Pandoc, Converter::None};
        case DocumentFormat::Pdf: return {Converter::Pdftotext, Converter::None};
        case DocumentFormat::Doc: return {Converter::LibreOffice, Converter::None};
        default: return {};
    }
}

bool holds_text_boxes(const std::filesystem::path& path, DocumentFormat format) {
    switch (format) {
        case DocumentFormat::Docx: {
            // Word writes a text box's paragraphs in w:txbxContent, in a
            // drawing and in the old VML picture alike.
            const std::optional<ZipArchive> zip = ZipArchive::open(path);
            if (!zip) return false;
            const std::string main_part = package_signs(*zip).word_main_part;
            return !main_part.empty() && zip->member_holds(main_part, "txbxContent", kMostScannedBytes);
        }
        case DocumentFormat::Odt: {
            // A frame with a text box in it, or a drawing shape with text (as
            // LibreOffice keeps the text boxes of Word documents).
            const std::optional<ZipArchive> zip = ZipArchive::open(path);
            return zip && (zip->member_holds("content.xml", "<draw:text-box", kMostScannedBytes) ||
                           zip->member_holds("content.xml", "<draw:custom-shape", kMostScannedBytes));
        }
        // A shape's text, and the text box of Word 95's drawing objects.
        case DocumentFormat::Rtf: return file_holds(path, {"\\shptxt", "\\dptxbx"}, kMostScannedBytes);
        default: return false;
    }
}

}  // namespace kivro::transfer
