// SPDX-License-Identifier: GPL-3.0-or-later
// What the program makes of a document before a converter sees it, and of
// what the converter gives back. Input: a byte that picks a file name, then
// the bytes of a file (or of a converter's output).
//
// Properties:
// - the RTF step before pandoc changes nothing when made again; in a file
//   without fonts, code page and style sheet it only writes literal
//   characters as their hex escapes: with every \'hh read as its byte, its
//   output says what its input said, and it grows by three bytes per escape
//   written;
// - the text for the device is well-formed UTF-8 with no 0 byte and no page
//   break, every line ends in CR LF, it ends in one line end and no blank,
//   making it again changes nothing, and it is at most three times as long;
// - a PDF's text without its page furniture has no page break and grows by
//   no more than its line ends;
// - a web page without its <noscript> elements never grows, and one without
//   any stays as it is;
// - a zip's central directory is read within the file, and names no member
//   whose name the file does not hold; a member unpacks to no more than its
//   limit, and whether it holds a word agrees with its unpacked bytes; the
//   main part, package document and mimetype the package names are members
//   it holds;
// - a ".txt" and a name of no document are never converted, and what is
//   converted has a document's extension; a zip under a document's name is
//   never sent as it is.
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "transfer/document_converter.h"
#include "transfer/document_format.h"
#include "transfer/html_noscript.h"
#include "transfer/page_furniture.h"
#include "transfer/package_signs.h"
#include "transfer/rtf_fallbacks.h"
#include "transfer/zip_archive.h"
#include "utf8_check.h"

namespace {

using kivro::fuzz::as_text;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every \'hh read as its byte, and nothing else.
std::string with_escapes_read(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == '\'' && hex_value(s[i + 2]) >= 0 &&
            hex_value(s[i + 3]) >= 0) {
            out += static_cast<char>(hex_value(s[i + 2]) * 16 + hex_value(s[i + 3]));
            i += 4;
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool mentions(std::string_view s, std::string_view word) { return s.find(word) != std::string_view::npos; }

void check_rtf_step(std::string_view rtf) {
    const std::string out = kivro::transfer::rtf_for_pandoc(rtf);
    FUZZ_CHECK(kivro::transfer::rtf_for_pandoc(out) == out);
    if (mentions(rtf, "fonttbl") || mentions(rtf, "stylesheet") || mentions(rtf, "ansicpg")) return;
    FUZZ_CHECK(out.size() >= rtf.size() && (out.size() - rtf.size()) % 3 == 0);
    FUZZ_CHECK(with_escapes_read(out) == with_escapes_read(rtf));
}

void check_page_furniture(std::string_view pages) {
    const std::string text = kivro::transfer::pdf_text_without_furniture(pages);
    FUZZ_CHECK(text.find('\f') == std::string::npos);
    FUZZ_CHECK(text.size() <= 2 * pages.size() + 2);
}

void check_noscript(std::string_view html) {
    const std::string out = kivro::transfer::html_without_noscript(html);
    FUZZ_CHECK(out.size() <= html.size());
    std::string lower(html);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (!mentions(lower, "noscript")) FUZZ_CHECK(out == html);
}

void check_device_text(std::string_view converted) {
    const std::string text = kivro::transfer::plain_text_for_device(converted);
    FUZZ_CHECK(kivro::fuzz::is_utf8(text, true));
    FUZZ_CHECK(text.find('\0') == std::string::npos && text.find('\f') == std::string::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
        if (text[i] == '\n') FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
    }
    if (!text.empty()) {
        FUZZ_CHECK(text.size() >= 3 && text.substr(text.size() - 2) == "\r\n");
        const char last = text[text.size() - 3];
        FUZZ_CHECK(last != ' ' && last != '\t' && last != '\n');
    }
    FUZZ_CHECK(kivro::transfer::plain_text_for_device(text) == text);
    FUZZ_CHECK(text.size() <= 3 * converted.size() + 2);
}

kivro::transfer::ReadAt reader_of(std::string_view file) {
    return [file](std::uint64_t offset, std::span<std::uint8_t> out) {
        FUZZ_CHECK(offset <= file.size() && out.size() <= file.size() - offset);
        file.copy(reinterpret_cast<char*>(out.data()), out.size(), offset);
        return true;
    };
}

void check_zip(std::string_view file) {
    const std::optional<kivro::transfer::ZipArchive> zip = kivro::transfer::ZipArchive::read(file.size(), reader_of(file));
    if (!zip) return;
    constexpr std::size_t kMost = 1u << 16;
    constexpr std::string_view kWord = "txbx";
    for (const kivro::transfer::ZipEntry& e : zip->entries()) {
        FUZZ_CHECK(e.name.empty() || file.find(e.name) != std::string_view::npos);
        FUZZ_CHECK(e.local_offset < file.size());
        const std::optional<std::string> bytes = zip->member(e.name, kMost);
        if (!bytes) continue;
        FUZZ_CHECK(bytes->size() <= kMost && bytes->size() == e.size);
        // The first member of that name is the one read.
        if (zip->find(e.name) == &e) FUZZ_CHECK(zip->member_holds(e.name, kWord, kMost) == mentions(*bytes, kWord));
    }
    const kivro::transfer::PackageSigns signs = kivro::transfer::package_signs(*zip);
    if (!signs.word_main_part.empty()) FUZZ_CHECK(zip->has(signs.word_main_part));
    FUZZ_CHECK(signs.mimetype.size() <= kivro::transfer::kMostPackagePartBytes);
}

void check_formats(std::string_view name, std::string_view file) {
    using kivro::transfer::DocumentFormat;
    const std::string_view head = file.substr(0, 4096);
    const kivro::transfer::ContentSigns signs = kivro::transfer::content_signs(
        {reinterpret_cast<const std::uint8_t*>(head.data()), head.size()}, file.size(), reader_of(file));
    const DocumentFormat format = kivro::transfer::conversion_format(name, signs);
    if (format != DocumentFormat::None) FUZZ_CHECK(kivro::transfer::has_document_extension(name));
    if (kivro::transfer::has_document_extension(name) && head.substr(0, 2) == "PK" && file.size() >= 4 &&
        (file[2] == 3 || file[2] == 5) && file[3] == file[2] + 1)
        FUZZ_CHECK(format != DocumentFormat::None);
    FUZZ_CHECK(kivro::transfer::conversion_format("brief.txt", signs) == DocumentFormat::None);
    FUZZ_CHECK(kivro::transfer::conversion_format("brief.kvr", signs) == DocumentFormat::None);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"brief.docx", "brief.odt", "buch.epub", "seite.html", "brief.rtf",
                                         "notiz.md",   "form.pdf",  "alt.doc",   "brief.txt",  "brief",
                                         ".pdf",       "Brief.DOCX", "x.htm",    "archiv.zip", "a.markdown"};
    kivro::fuzz::InputReader in(data, size);
    const std::string_view name = kNames[in.byte() % (sizeof kNames / sizeof kNames[0])];
    const std::string_view bytes = as_text(in.rest());
    check_rtf_step(bytes);
    check_device_text(bytes);
    check_page_furniture(bytes);
    check_noscript(bytes);
    check_zip(bytes);
    check_formats(name, bytes);
    return 0;
}
