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
//   the file does not hold;
// - a ".txt" and a name of no document are never converted, and what is
//   converted has a document's extension.
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "transfer/document_converter.h"
#include "transfer/document_format.h"
#include "transfer/html_noscript.h"
#include "transfer/page_furniture.h"
#include "transfer/rtf_fallbacks.h"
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

void check_zip(std::string_view file) {
    constexpr std::string_view kMember = "word/document.xml";
    const kivro::transfer::ReadAt read_at = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        FUZZ_CHECK(offset <= file.size() && out.size() <= file.size() - offset);
        file.copy(reinterpret_cast<char*>(out.data()), out.size(), offset);
        return true;
    };
    const bool found = kivro::transfer::zip_has_member(file.size(), kMember, read_at);
    if (file.find(kMember) == std::string_view::npos) FUZZ_CHECK(!found);
}

void check_formats(std::string_view name, std::string_view head) {
    using kivro::transfer::DocumentFormat;
    const kivro::transfer::ContentSigns signs{
        {reinterpret_cast<const std::uint8_t*>(head.data()), head.size()}, head.size() % 2 == 0};
    const DocumentFormat format = kivro::transfer::conversion_format(name, signs);
    if (format != DocumentFormat::None) FUZZ_CHECK(kivro::transfer::has_document_extension(name));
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
