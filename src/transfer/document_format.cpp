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

std::uint32_t le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view without_bom(std::string_view s) { return starts_with(s, "\xEF\xBB\xBF") ? s.substr(3) : s; }

// An ODF or EPUB container names its kind in a first member "mimetype",
// stored uncompressed.
std::string_view zip_mimetype(std::string_view head) {
    constexpr std::size_t kLocalHeader = 30;
    if (head.size() < kLocalHeader + 8) return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(head.data());
    const std::uint32_t method = le16(p + 8), size = le32(p + 18), name_length = le16(p + 26),
                        extra_length = le16(p + 28);
    if (method != 0 || name_length != 8 || head.substr(kLocalHeader, 8) != "mimetype") return {};
    const std::size_t data = kLocalHeader + name_length + extra_length;
    if (data >= head.size()) return {};
    return head.substr(data, std::min<std::size_t>(size, head.size() - data));
}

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

DocumentFormat format_by_content(const ContentSigns& signs) {
    const std::string_view head = as_text(signs.head);
    // Readers take a PDF whose mark comes a little after the start.
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return DocumentFormat::Pdf;
    if (starts_with(without_bom(head), "{\\rtf")) return DocumentFormat::Rtf;
    if (starts_with(head, "PK\x03\x04")) {
        const std::string_view mimetype = zip_mimetype(head);
        if (mimetype == "application/vnd.oasis.opendocument.text") return DocumentFormat::Odt;
        if (mimetype == "application/epub+zip") return DocumentFormat::Epub;
        return signs.zip_has_word_document ? DocumentFormat::Docx : DocumentFormat::None;
    }
    if (looks_like_html(head)) return DocumentFormat::Html;
    return DocumentFormat::None;
}

DocumentFormat conversion_format(std::string_view file_name, const ContentSigns& signs) {
    if (!has_document_extension(file_name)) return DocumentFormat::None;
    const DocumentFormat content = format_by_content(signs);
    if (content != DocumentFormat::None) return content;
    const std::string_view head = as_text(signs.head);
    if (format_by_name(file_name) == DocumentFormat::Docx && starts_with(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return DocumentFormat::EncryptedOffice;
    // Markdown is text: anything that is not binary.
    if (format_by_name(file_name) == DocumentFormat::Markdown && !head.empty() &&
        head.find('\0') == std::string_view::npos)
        return DocumentFormat::Markdown;
    return DocumentFormat::None;
}

bool zip_has_member(std::uint64_t file_length, std::string_view member, const ReadAt& read_at) {
    // The end record (22 bytes and a comment of up to 65535) closes the file.
    constexpr std::size_t kEndRecord = 22;
    constexpr std::size_t kCentralHeader = 46;
    // A central directory larger than this is no document's.
    constexpr std::uint64_t kMostDirectory = 16u << 20;
    if (file_length < kEndRecord) return false;
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_length, kEndRecord + 65535));
    std::vector<std::uint8_t> tail(tail_size);
    if (!read_at(file_length - tail_size, tail)) return false;
    std::size_t end = tail_size;
    bool found = false;
    for (std::size_t i = tail_size - kEndRecord + 1; i-- > 0;) {
        const std::uint8_t* p = tail.data() + i;
        if (le32(p) == 0x06054b50 && i + kEndRecord + le16(p + 20) == tail_size) {
            end = i;
            found = true;
            break;
        }
    }
    if (!found) return false;
    const std::uint8_t* record = tail.data() + end;
    const std::uint32_t entries = le16(record + 10), dir_size = le32(record + 12), dir_offset = le32(record + 16);
    const std::uint64_t end_offset = file_length - tail_size + end;
    if (dir_size > kMostDirectory || std::uint64_t{dir_offset} + dir_size > end_offset) return false;
    std::vector<std::uint8_t> dir(dir_size);
    if (!read_at(dir_offset, dir)) return false;
    std::size_t at = 0;
    for (std::uint32_t k = 0; k < entries; ++k) {
        if (at + kCentralHeader > dir.size() || le32(dir.data() + at) != 0x02014b50) return false;
        const std::size_t name_length = le16(dir.data() + at + 28);
        const std::size_t rest = name_length + le16(dir.data() + at + 30) + le16(dir.data() + at + 32);
        if (at + kCentralHeader + rest > dir.size()) return false;
        if (as_text({dir.data() + at + kCentralHeader, name_length}) == member) return true;
        at += kCentralHeader + rest;
    }
    return false;
}

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool file_has_member(std::FILE* file, const std::filesystem::path& path, std::string_view member) {
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return false;
    const ReadAt read_at = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, out.size(), file) == out.size();
    };
    return zip_has_member(length, member, read_at);
}

}  // namespace

bool zip_file_has_member(const std::filesystem::path& path, std::string_view member) {
    if (!is_regular(path)) return false;
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    return file && file_has_member(file.get(), path, member);
}

DocumentFormat conversion_format_of(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (!has_document_extension(name) || !is_regular(path)) return DocumentFormat::None;
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return DocumentFormat::None;
    std::array<std::uint8_t, 4096> head{};
    const std::size_t n = std::fread(head.data(), 1, head.size(), file.get());
    ContentSigns signs{std::span<const std::uint8_t>(head.data(), n)};
    if (starts_with(as_text(signs.head), "PK\x03\x04"))
        signs.zip_has_word_document = file_has_member(file.get(), path, "word/document.xml");
    return conversion_format(name, signs);
}

}  // namespace kivro::transfer
