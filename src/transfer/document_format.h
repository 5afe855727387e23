// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which PC files are documents that go to the device as their text: a file
// whose extension names a document format the program converts. Its content
// has the last word: a file that is another known format inside is converted
// as that one, a file whose content is no known format is not converted at
// all. A ".txt" is never converted, whatever it holds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace kivro::transfer {

enum class DocumentFormat {
    None,      // not converted: goes as it is
    Docx,      // Word (a zip holding word/document.xml)
    Odt,       // OpenDocument text (a zip whose mimetype says so)
    Epub,      // e-book (a zip whose mimetype says so)
    Html,
    Rtf,
    Markdown,
    Pdf,
    // A ".docx" that is an encrypted Office container: Word keeps a document
    // with a password to open in the old compound file, not in a zip.
    EncryptedOffice,
};

// The format the file's extension names (any case); None for ".txt", for
// ".kvr" and for every extension that names no convertible format. A ".doc"
// names none of its own: old Word files are not converted, but Word and other
// programs also write RTF or HTML under that name.
DocumentFormat format_by_name(std::string_view file_name);
// Whether the extension is one a document might carry (those of
// format_by_name and ".doc").
bool has_document_extension(std::string_view file_name);

// What a file's first bytes and, for a zip, the names of its members say it
// is. Markdown has no mark of its own and is never found here.
struct ContentSigns {
    std::span<const std::uint8_t> head;  // the file's first bytes (4 KiB will do)
    // For a zip: whether it holds word/document.xml.
    bool zip_has_word_document = false;
};
DocumentFormat format_by_content(const ContentSigns& signs);

// The decision from both: the format to convert the file as, or None.
DocumentFormat conversion_format(std::string_view file_name, const ContentSigns& signs);

// Reads what conversion_format needs from the file; None when it cannot be
// read or is no document. Reads the head and, for a zip, its central
// directory, never the members themselves.
DocumentFormat conversion_format_of(const std::filesystem::path& path);

// Whether a zip of `file_length` bytes holds `member`, by its central
// directory; `read_at` reads out.size() bytes from `offset` of the file.
// False for anything that is no well-formed zip (nor a zip64).
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;
bool zip_has_member(std::uint64_t file_length, std::string_view member, const ReadAt& read_at);
// The same for the zip file at `path`; false when it cannot be read.
bool zip_file_has_member(const std::filesystem::path& path, std::string_view member);

}  // namespace kivro::transfer
