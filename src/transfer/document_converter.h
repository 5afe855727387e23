// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A document turned into its plain text by a converter that is kept well
// elsewhere: pandoc for the formats it reads, pdftotext (poppler) for PDF,
// LibreOffice for old Word and for documents with text boxes (see
// converter_choice.h). Each runs as a child process with limits, reading only
// its document (platform::ChildRunner); what comes back is UTF-8 text with
// the PC's line ends (CR LF), ready to take the path every UTF-8 text takes
// to the device.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "transfer/converter_choice.h"
#include "transfer/document_format.h"
#include "transfer/pandoc_filter.h"

namespace kivro::transfer {

// Why a document could not be turned into text; each has its spoken text.
enum class ConversionFailure {
    None,
    Protected,   // encrypted or under DRM
    NoText,      // no text in it: a scanned PDF without a text layer, an empty document
    Impossible,  // the converter failed, ran past a limit, or is not installed
};

// What the device hears: "Datei ist geschützt", "Datei enthält keinen Text",
// "Umwandlung nicht möglich"; empty for None.
std::string_view spoken_failure(ConversionFailure failure);

struct ConvertedText {
    ConversionFailure failure = ConversionFailure::None;
    // UTF-8, lines ending in CR LF, paragraphs apart by an empty line.
    std::string text;
    // For the status line when it failed: why, in full (which converter,
    // which package is missing), in German.
    std::string reason;

    bool ok() const { return failure == ConversionFailure::None; }
};

// The Debian package a converter comes in.
std::string_view package_of(std::string_view program);

class DocumentConverter {
public:
    explicit DocumentConverter(platform::ChildRunner& runner, platform::ChildLimits limits = {});

    // Converts the file at `path` as `format` (not None). `while_waiting` is
    // called about once a second while the converter runs; false ends it.
    ConvertedText convert(const std::filesystem::path& path, DocumentFormat format,
                          const std::function<bool()>& while_waiting = {});

    // RTF and HTML files are read into memory for their step before pandoc;
    // larger ones are not converted.
    static constexpr std::uintmax_t kMostRtfBytes = 256u << 20;

    // Every document that `converter` reads goes through it alone, the others
    // through none: for measuring one converter beside another.
    void always_use(Converter converter) { only_ = converter; }

private:
    ConvertedText convert_with(Converter converter, const std::filesystem::path& path, DocumentFormat format,
                               const std::function<bool()>& while_waiting);
    ConvertedText with_pandoc(const std::filesystem::path& path, DocumentFormat format,
                              const std::function<bool()>& while_waiting);
    ConvertedText with_libreoffice(const std::filesystem::path& path, const std::function<bool()>& while_waiting);
    // pandoc reading `document` (a path), or `input` when there is none.
    platform::ChildResult run_pandoc(std::string_view reader, std::string document, std::string input,
                                     const std::function<bool()>& while_waiting);
    ConvertedText with_pdftotext(const std::filesystem::path& path, const std::function<bool()>& while_waiting);
    // The child reads `access.reads` and nothing else of the user's.
    platform::ChildResult run(std::vector<std::string> argv, std::string input,
                              const std::function<bool()>& while_waiting, platform::ChildAccess access);

    platform::ChildRunner& runner_;
    platform::ChildLimits limits_;
    PandocFilterFile filter_;
    Converter only_ = Converter::None;
    // How the last child ended: a conversion the user broke off is not tried
    // again with another converter.
    platform::ChildEnd last_end_ = platform::ChildEnd::Exited;
};

// The converter's output as the device's text: UTF-8 made well-formed (an
// ill-formed part becomes "?"), 0 bytes dropped, a page break an empty line,
// every line end CR LF, no blank lines or spaces at the end, and its
// characters in the forms the device's table holds (charset::in_plain_forms).
// Exposed for tests.
std::string plain_text_for_device(std::string_view converted);

}  // namespace kivro::transfer
