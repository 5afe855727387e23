// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/document_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "transfer/file_bytes.h"

namespace kivro::transfer {

namespace {

std::string lower_extension(std::string_view file_name) {
    const auto dot = file_name.rfind('.');
    // A name that is all extension (".md") is a hidden file, not a document.
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string ext(file_name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view without_bom(std::string_view s) { return starts_with(s, "\xEF\xBB\xBF") ? s.substr(3) : s; }

// A zip begins with a member's local header, or with the end record when it
// is empty.
bool is_zip(std::string_view head) { return starts_with(head, "PK\x03\x04") || starts_with(head, "PK\x05\x06"); }

// Word 97 to 2003 and encrypted Office files alike: the compound file.
bool is_compound_file(std::string_view head) { return starts_with(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }

// A mimetype part decides first, so an OpenDocument spreadsheet stays None even if it also held a
// Word part. The Word main part or the EPUB container is looked at only when no mimetype was
// found.
DocumentFormat zip_format(const PackageSigns& package) {
    if (package.mimetype == "application/vnd.oasis.opendocument.text")
        return package.encrypted_manifest ? DocumentFormat::EncryptedOpenDocument : DocumentFormat::Odt;
    if (package.mimetype == "application/epub+zip") return DocumentFormat::Epub;
    // Another OpenDocument kind (a spreadsheet) is not read as text.
    if (!package.mimetype.empty()) return DocumentFormat::None;
    if (!package.word_main_part.empty()) return DocumentFormat::Docx;
    if (package.epub_package) return DocumentFormat::Epub;
    return DocumentFormat::None;
}

// The first character after an optional BOM and leading white space must be '<'. Only then is the
// rest searched, case-folded, for "<!doctype html" or "<html" anywhere in it. So "  <?xml
// ...?><HTML>" counts, and "text <html>" does not.
bool looks_like_html(std::string_view text) {
    text = without_bom(text);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<') return false;
    std::string lower(text.substr(first));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("<!doctype html") != std::string::npos || lower.find("<html") != std::string::npos;
}

}  // namespace

// A ".doc" and a ".txt" both give None here; has_document_extension adds ".doc" on its own.
DocumentFormat format_by_name(std::string_view file_name) {
    const std::string ext = lower_extension(file_name);
    if (ext == "docx") return DocumentFormat::Docx;
    if (ext == "odt") return DocumentFormat::Odt;
    if (ext == "epub") return DocumentFormat::Epub;
    if (ext == "html" || ext == "htm" || ext == "xhtml") return DocumentFormat::Html;
    if (ext == "rtf") return DocumentFormat::Rtf;
    if (ext == "md" || ext == "markdown") return DocumentFormat::Markdown;
    if (ext == "pdf") return DocumentFormat::Pdf;
    return DocumentFormat::None;
}

bool has_document_extension(std::string_view file_name) {
    return format_by_name(file_name) != DocumentFormat::None || lower_extension(file_name) == "doc";
}

// The order matters. A "%PDF-" anywhere in the first 1024 bytes wins even over a zip or RTF mark.
// An RTF mark may follow a BOM. A zip whose directory cannot be read gives None rather than
// falling through to the HTML test.
DocumentFormat format_by_content(const ContentSigns& signs) {
    const std::string_view head = as_text(signs.head);
    // Readers take a PDF whose mark comes a little after the start.
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return DocumentFormat::Pdf;
    if (starts_with(without_bom(head), "{\\rtf")) return DocumentFormat::Rtf;
    if (is_zip(head)) return signs.zip_readable ? zip_format(signs.package) : DocumentFormat::None;
    if (looks_like_html(head)) return DocumentFormat::Html;
    return DocumentFormat::None;
}

// The extension only opens the gate; the content then decides. Only where the content names no
// format do the fallbacks below apply, e.g. "a.docx" holding a compound file gives
// EncryptedOffice, "a.doc" holding one gives Doc. A Markdown head that is empty or holds a NUL
// gives None.
DocumentFormat conversion_format(std::string_view file_name, const ContentSigns& signs) {
    if (!has_document_extension(file_name)) return DocumentFormat::None;
    const DocumentFormat content = format_by_content(signs);
    if (content != DocumentFormat::None) return content;
    const std::string_view head = as_text(signs.head);
    // Whatever a zip named as a document holds, its bytes are no text.
    if (is_zip(head)) return signs.zip_readable ? DocumentFormat::OtherZip : DocumentFormat::BrokenZip;
    if (is_compound_file(head))
        return format_by_name(file_name) == DocumentFormat::Docx ? DocumentFormat::EncryptedOffice : DocumentFormat::Doc;
    // Markdown is text: anything that is not binary.
    if (format_by_name(file_name) == DocumentFormat::Markdown && !head.empty() &&
        head.find('\0') == std::string_view::npos)
        return DocumentFormat::Markdown;
    return DocumentFormat::None;
}

// Only a head that starts like a zip makes read_at run; every other file is judged on its head
// alone. The span kept in signs refers to the caller's bytes, so they must outlive the result.
ContentSigns content_signs(std::span<const std::uint8_t> head, std::uint64_t file_length, const ReadAt& read_at) {
    ContentSigns signs;
    signs.head = head;
    if (!is_zip(as_text(head))) return signs;
    const std::optional<ZipArchive> zip = ZipArchive::read(file_length, read_at);
    signs.zip_readable = zip.has_value();
    if (zip) signs.package = package_signs(*zip);
    return signs;
}

// The cheap name and file-type checks come before the file is opened, so most files never are.
DocumentFormat conversion_format_of(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (!has_document_extension(name) || !is_regular(path)) return DocumentFormat::None;
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    // The deleter closes the file on every return below, including those taken inside
    // conversion_format.
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return DocumentFormat::None;
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return DocumentFormat::None;
    std::array<std::uint8_t, 4096> head{};
    // A file shorter than the buffer gives n below 4096; only those n bytes form the head, the
    // zero-filled rest is never seen.
    const std::size_t n = std::fread(head.data(), 1, head.size(), file.get());
    // The lambda holds the stream by reference and is used only within the call below, while the
    // file is still open. A short read counts as failure, so a truncated zip reads as unreadable.
    const ReadAt read_at = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        return ::fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, out.size(), file.get()) == out.size();
    };
    return conversion_format(name, content_signs({head.data(), n}, length, read_at));
}

}  // namespace kivro::transfer
