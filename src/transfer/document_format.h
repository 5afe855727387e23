// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which PC files are documents that go to the device as their text: a file
// whose extension names a document format the program converts. Its content
// has the last word: a file that is another known format inside is converted
// as that one, and a file whose content is no known format is not converted
// at all, unless it is a zip: a container's bytes are never what a reader
// wants, so a zip that is no document (or cannot be read) is one that cannot
// be converted. A ".txt" is never converted, whatever it holds.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "transfer/package_signs.h"
#include "transfer/zip_archive.h"

namespace kivro::transfer {

enum class DocumentFormat {
    None,      // not converted: goes as it is
    Docx,      // Word (a zip whose relationships name its main part)
    Odt,       // OpenDocument text (a zip whose mimetype says so)
    Epub,      // e-book (a zip whose mimetype or container says so)
    Html,
    Rtf,
    Markdown,
    Pdf,
    Doc,       // old Word (a compound file; only LibreOffice reads it)
    // A ".docx" that is an encrypted Office container: Word keeps a document
    // with a password to open in the old compound file, not in a zip.
    EncryptedOffice,
    // OpenDocument text whose manifest says its members are encrypted.
    EncryptedOpenDocument,
    // A zip whose central directory cannot be read: cut off in a download,
    // or damaged.
    BrokenZip,
    // A zip that reads but holds no document the program converts.
    OtherZip,
};

// The format the file's extension names (any case); None for ".txt", for
// ".kvr" and for every extension that names no convertible format. A ".doc"
// names none of its own: its content decides between old Word and the RTF or
// HTML that Word and other programs also write under that name.
DocumentFormat format_by_name(std::string_view file_name);
// Whether the extension is one a document might carry (those of
// format_by_name and ".doc").
bool has_document_extension(std::string_view file_name);

// What a file's first bytes and, for a zip, its bookkeeping parts say it
// is. Markdown has no mark of its own and is never found here.
struct ContentSigns {
    std::span<const std::uint8_t> head;  // the file's first bytes (4 KiB will do)
    // For a zip: whether its central directory reads, and what its parts say.
    bool zip_readable = false;
    PackageSigns package;
};
DocumentFormat format_by_content(const ContentSigns& signs);

// The decision from both: the format to convert the file as, or None.
DocumentFormat conversion_format(std::string_view file_name, const ContentSigns& signs);

// The signs of a file's content: its head, and for a zip what its central
// directory and bookkeeping parts say; `read_at` reads the file of
// `file_length` bytes.
ContentSigns content_signs(std::span<const std::uint8_t> head, std::uint64_t file_length, const ReadAt& read_at);

// Reads what conversion_format needs from the file; None when it cannot be
// read or is no document. Reads the head and, for a zip, its central
// directory and its small bookkeeping parts, never the document itself.
DocumentFormat conversion_format_of(const std::filesystem::path& path);

}  // namespace kivro::transfer
