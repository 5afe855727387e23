// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>

#include "temp_dir.h"
#include "transfer/document_format.h"
#include "zip_writer.h"

namespace kivro::transfer {
namespace {

using test::stored;
using test::zip_of;

std::string odf(const std::string& mimetype) {
    return zip_of({stored("mimetype", mimetype), stored("content.xml", "<office:document-content/>")});
}
const std::string kDocx = zip_of({stored("[Content_Types].xml", "<Types/>"), stored("_rels/.rels", "<r/>"),
                                  stored("word/document.xml", "<w:document/>")});
const std::string kOdt = odf("application/vnd.oasis.opendocument.text");
const std::string kEpub = odf("application/epub+zip");
const std::string kOds = odf("application/vnd.oasis.opendocument.spreadsheet");
const std::string kPlainZip = zip_of({stored("notes.txt", "Hallo")});
const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n";
const std::string kRtf = "{\\rtf1\\ansi Hallo\\par}";
const std::string kHtml = "\xEF\xBB\xBF\n  <!DOCTYPE html>\n<html lang=\"de\"><body>Hallo</body></html>";
const std::string kOle = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
const std::string kText = "Größe und Maße\r\nZweite Zeile\r\n";

TEST(DocumentFormat, ExtensionAndContentDecideTogether) {
    const struct {
        const char* name;
        const std::string& content;
        DocumentFormat expected;
    } cases[] = {
        // Extension and content agree.
        {"Brief.docx", kDocx, DocumentFormat::Docx},
        {"BRIEF.DOCX", kDocx, DocumentFormat::Docx},
        {"brief.odt", kOdt, DocumentFormat::Odt},
        {"buch.epub", kEpub, DocumentFormat::Epub},
        {"seite.html", kHtml, DocumentFormat::Html},
        {"seite.HTM", kHtml, DocumentFormat::Html},
        {"brief.rtf", kRtf, DocumentFormat::Rtf},
        {"formular.pdf", kPdf, DocumentFormat::Pdf},
        {"notiz.md", kText, DocumentFormat::Markdown},
        {"notiz.markdown", kText, DocumentFormat::Markdown},
        // A mismatch goes by what the content is...
        {"brief.doc", kRtf, DocumentFormat::Rtf},
        {"brief.doc", kHtml, DocumentFormat::Html},
        {"brief.docx", kOdt, DocumentFormat::Odt},
        {"brief.rtf", kDocx, DocumentFormat::Docx},
        {"brief.odt", kPdf, DocumentFormat::Pdf},
        {"notiz.md", kHtml, DocumentFormat::Html},
        // ...or is not converted at all.
        {"brief.docx", kText, DocumentFormat::None},
        {"brief.docx", kPlainZip, DocumentFormat::None},
        {"tabelle.odt", kOds, DocumentFormat::None},
        {"formular.pdf", kText, DocumentFormat::None},
        {"seite.html", kText, DocumentFormat::None},
        {"brief.rtf", kText, DocumentFormat::None},
        {"alt.doc", kOle, DocumentFormat::None},
        {"notiz.md", std::string("bin\0ary", 7), DocumentFormat::None},
        {"leer.md", "", DocumentFormat::None},
        // A .docx kept in the old container is an encrypted one.
        {"geheim.docx", kOle, DocumentFormat::EncryptedOffice},
        // A .txt never, and no other name either, whatever it holds.
        {"brief.txt", kRtf, DocumentFormat::None},
        {"brief.TXT", kPdf, DocumentFormat::None},
        {"brief.kvr", kRtf, DocumentFormat::None},
        {"brief", kPdf, DocumentFormat::None},
        {".pdf", kPdf, DocumentFormat::None},
        {"archiv.zip", kDocx, DocumentFormat::None},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        dir.write(c.name, c.content);
        EXPECT_EQ(conversion_format_of(dir.file(c.name)), c.expected) << c.name << " holding " << c.content.substr(0, 12);
        std::filesystem::remove(dir.file(c.name));
    }
}

TEST(DocumentFormat, WhatIsNoReadableFileIsNoDocument) {
    test::TempDir dir;
    EXPECT_EQ(conversion_format_of(dir.file("fehlt.pdf")), DocumentFormat::None);
    std::filesystem::create_directory(dir.file("ordner.pdf"));
    EXPECT_EQ(conversion_format_of(dir.file("ordner.pdf")), DocumentFormat::None);
}

TEST(ZipMembers, FoundByTheCentralDirectoryAndNotFoundInBrokenOnes) {
    const std::string with_comment = zip_of({stored("a.xml", "x"), stored("word/document.xml", "y")},
                                            std::string(300, 'c') + "PK\x05\x06 falsch");
    const std::string docx = kDocx;
    // The central directory pointing beyond the end record.
    std::string bad_offset = docx;
    bad_offset[bad_offset.size() - 6] = '\x7F';
    const struct {
        const char* what;
        std::string zip;
        bool found;
    } cases[] = {
        {"plain", docx, true},
        {"comment with a false end record in it", with_comment, true},
        {"member name only in the data", zip_of({stored("a.xml", "word/document.xml")}), false},
        {"cut short", docx.substr(0, docx.size() - 10), false},
        {"central directory out of bounds", bad_offset, false},
        {"no zip", "Hallo Welt", false},
        {"empty", "", false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        dir.write("z.docx", c.zip);
        EXPECT_EQ(zip_file_has_member(dir.file("z.docx"), "word/document.xml"), c.found) << c.what;
    }
}

}  // namespace
}  // namespace kivro::transfer
