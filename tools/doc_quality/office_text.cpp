// SPDX-License-Identifier: GPL-3.0-or-later
#include "office_text.h"

#include <string_view>

#include "transfer/package_signs.h"
#include "transfer/zip_archive.h"

namespace kivro::tools {

namespace {

// 512 << 20 bytes, i.e. 512 MiB, passed with each member read from the archive.
constexpr std::size_t kMostXml = 512u << 20;

// Replaces the five named XML entities by their characters in one left-to-right pass; anything
// else, numeric references included, is copied as it stands, and replaced text is not scanned
// again, so "&amp;lt;" becomes "&lt;".
std::string without_references(std::string_view s) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool read = false;
        for (const auto& [name, c] : kNamed)
            if (s.substr(i, name.size()) == name) {
                out += c;
                i += name.size();
                read = true;
                break;
            }
        if (!read) out += s[i++];
    }
    return out;
}

// The text between tags, each paragraph's end a line end; of Word's XML
// (`word`) only the text inside its <w:t> runs.
std::string text_of(std::string_view xml, bool word) {
    // fallback counts the open mc:Fallback elements, whose text is left out; in_run is true only
    // between <w:t> and </w:t>.
    std::string out;
    bool in_run = false;
    int fallback = 0;
    for (std::size_t at = 0; at < xml.size();) {
        if (xml[at] != '<') {
            const auto next = xml.find('<', at);
            // With no further '<' the length npos takes the rest of the string.
            const std::string_view text = xml.substr(at, next == std::string_view::npos ? next : next - at);
            if (fallback == 0 && (!word || in_run)) out += without_references(text);
            at = next == std::string_view::npos ? xml.size() : next;
            continue;
        }
        const auto close = xml.find('>', at);
        // A '<' with no '>' after it ends the scan; any text after it is dropped.
        if (close == std::string_view::npos) break;
        const std::string_view tag = xml.substr(at + 1, close - at - 1);
        // An end tag's name with its '/'.
        const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/", 1));
        // A self-closing <w:t/> leaves in_run false; tabs, spaces and line breaks each become one
        // space, text:s without its count; a paragraph or heading end outside mc:Fallback becomes
        // a line end.
        if (name == "mc:Fallback") ++fallback;
        else if (name == "/mc:Fallback" && fallback > 0) --fallback;
        else if (name == "w:t") in_run = tag.back() != '/';
        else if (name == "/w:t") in_run = false;
        else if (name == "w:tab" || name == "text:tab" || name == "text:s" || name == "w:br" || name == "text:line-break")
            out += ' ';
        else if (fallback == 0 && (word ? name == "/w:p" : name == "/text:p" || name == "/text:h")) out += '\n';
        at = close + 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> office_text(const std::filesystem::path& path) {
    const std::optional<transfer::ZipArchive> zip = transfer::ZipArchive::open(path);
    if (!zip) return std::nullopt;
    const transfer::PackageSigns signs = transfer::package_signs(*zip);
    // An OpenDocument text gives only content.xml's text, and nothing when that member is missing
    // or the manifest is encrypted.
    if (signs.mimetype == "application/vnd.oasis.opendocument.text") {
        const std::optional<std::string> content = zip->member("content.xml", kMostXml);
        if (!content || signs.encrypted_manifest) return std::nullopt;
        return text_of(*content, false);
    }
    if (signs.word_main_part.empty()) return std::nullopt;
    // The main part, then footnotes and endnotes, each appended when it can be read.
    std::string text;
    for (const std::string& part : {signs.word_main_part, std::string("word/footnotes.xml"), std::string("word/endnotes.xml")})
        if (const std::optional<std::string> xml = zip->member(part, kMostXml)) text += text_of(*xml, true);
    return text;
}

}  // namespace kivro::tools
