// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "temp_dir.h"
#include "transfer/document_format.h"
#include "zip_writer.h"

namespace kivro::transfer {
namespace {

using test::deflated;
using test::stored;
using test::zip_of;

// Builds an OpenDocument-style zip whose first member is a stored "mimetype" holding the given
// text, followed by a content.xml. Only that text tells ODT, EPUB and ODS apart, so kOds under an
// .odt name can show that a spreadsheet type gives OtherZip rather than Odt.
std::string odf(const std::string& mimetype) {
    return zip_of({stored("mimetype", mimetype), stored("content.xml", "<office:document-content/>")});
}
// kDocx is the baseline package: the content-types part, the package relationships and the main
// part under word/document.xml, all stored uncompressed.
const std::string kDocx = zip_of({stored("[Content_Types].xml", "<Types/>"), stored("_rels/.rels", "<r/>"),
                                  stored("word/document.xml", "<w:document/>")});
const std::string kOdt = odf("application/vnd.oasis.opendocument.text");
const std::string kEpub = odf("application/epub+zip");
const std::string kOds = odf("application/vnd.oasis.opendocument.spreadsheet");
// A valid zip with no document parts in it; under a .docx name the expected result is OtherZip,
// not None.
const std::string kPlainZip = zip_of({stored("notes.txt", "Hallo")});
const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n";
const std::string kRtf = "{\\rtf1\\ansi Hallo\\par}";
// Bytes, a newline and leading spaces come before the doctype, so the test shows HTML is still
// recognised when it does not start with the markup.
const std::string kHtml = "\xEF\xBB\xBF\n  <!DOCTYPE html>\n<html lang=\"de\"><body>Hallo</body></html>";
// Eight leading bytes padded with 504 zero bytes, 512 bytes in all; the same content is
// EncryptedOffice under .docx and Doc under .doc.
const std::string kOle = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
// CRLF text with UTF-8 umlauts: Markdown under .md, but None under any binary document extension.
const std::string kText = "Größe und Maße\r\nZweite Zeile\r\n";

// Builds a package relationships part in which a core-properties relationship comes before the
// officeDocument one and Id follows Target, so the main part can only be found by its Type, not by
// position or attribute order.
std::string relationships(const std::string& target) {
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
           "Target=\"docProps/core.xml\" Id=\"rId2\" /><Relationship "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"" +
           target + "\" Id=\"rId1\" /></Relationships>";
}
// Names OEBPS/content.opf as the root file; epub_package_path must return it, and
// kEpubWithoutMimetype depends on it alone.
const std::string kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";
// Builds a manifest whose root entry "/" carries the package media type. With encrypted set, the
// content.xml entry also gets an encryption-data element, which is what manifest_has_encryption is
// expected to detect.
std::string manifest(const std::string& type, bool encrypted) {
    std::string m = "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                    "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + type + "\"/>"
                    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">";
    if (encrypted)
        m += "<manifest:encryption-data manifest:checksum-type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#"
             "sha256-1k\"><manifest:algorithm manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\"/>"
             "</manifest:encryption-data>";
    return m + "</manifest:file-entry></manifest:manifest>";
}

// Containers as real producers make them: the main part under another name,
// the mimetype not first or missing, parts packed.
const std::string kWordOnline = zip_of({deflated("[Content_Types].xml", "<Types/>"),
                                        deflated("_rels/.rels", relationships("/word/document22.xml")),
                                        deflated("word/document22.xml", "<w:document/>")});
// The target holds "./" and ".." segments that must resolve to word/haupt.xml. There is no
// [Content_Types].xml, and the case still expects Docx.
const std::string kRelativeMainPart = zip_of({deflated("_rels/.rels", relationships("./word/../word/haupt.xml")),
                                              stored("word/haupt.xml", "<w:document/>")});
// The relationship points to word/document22.xml, which the archive lacks, so the expected result
// is OtherZip.
const std::string kMainPartMissing = zip_of({deflated("_rels/.rels", relationships("word/document22.xml")),
                                             stored("word/styles.xml", "<w:styles/>")});
const std::string kEpubMimetypeLast = zip_of({deflated("META-INF/container.xml", kContainer),
                                              deflated("OEBPS/content.opf", "<package/>"),
                                              stored("mimetype", "application/epub+zip")});
const std::string kEpubWithoutMimetype = zip_of({deflated("META-INF/container.xml", kContainer),
                                                 deflated("OEBPS/content.opf", "<package/>")});
const std::string kOdtMimetypeLast = zip_of({deflated("content.xml", "<office:document-content/>"),
                                             stored("mimetype", "application/vnd.oasis.opendocument.text")});
const std::string kOdtWithoutMimetype =
    zip_of({deflated("content.xml", "<office:document-content/>"),
            deflated("META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.text", false))});
// content.xml holds non-XML bytes and the manifest marks it encrypted; the expected result is
// EncryptedOpenDocument.
const std::string kEncryptedOdt =
    zip_of({stored("mimetype", "application/vnd.oasis.opendocument.text"), stored("content.xml", "\xCB\x07 sealed"),
            deflated("META-INF/manifest.xml", manifest("application/vnd.oasis.opendocument.text", true))});
// A well-formed archive with no members; it counts as OtherZip, not BrokenZip.
const std::string kEmptyZip = zip_of({});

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
        {"formular.pdf", kText, DocumentFormat::None},
        {"seite.html", kText, DocumentFormat::None},
        {"brief.rtf", kText, DocumentFormat::None},
        {"notiz.md", std::string("bin\0ary", 7), DocumentFormat::None},
        {"leer.md", "", DocumentFormat::None},
        // Containers found the way their formats define them.
        {"HelloWordOnline.docx", kWordOnline, DocumentFormat::Docx},
        {"haupt.docx", kRelativeMainPart, DocumentFormat::Docx},
        {"buch.epub", kEpubMimetypeLast, DocumentFormat::Epub},
        {"buch.epub", kEpubWithoutMimetype, DocumentFormat::Epub},
        {"brief.odt", kOdtMimetypeLast, DocumentFormat::Odt},
        {"brief.odt", kOdtWithoutMimetype, DocumentFormat::Odt},
        {"geheim.odt", kEncryptedOdt, DocumentFormat::EncryptedOpenDocument},
        // A zip named as a document that is none, or cannot be read, is no
        // text either: it cannot be converted.
        {"brief.docx", kPlainZip, DocumentFormat::OtherZip},
        {"tabelle.odt", kOds, DocumentFormat::OtherZip},
        {"fehlt.docx", kMainPartMissing, DocumentFormat::OtherZip},
        {"leer.docx", kEmptyZip, DocumentFormat::OtherZip},
        {"abgeschnitten.docx", kWordOnline.substr(0, 300), DocumentFormat::BrokenZip},
        {"brief.epub", kEpubMimetypeLast.substr(0, kEpubMimetypeLast.size() - 30), DocumentFormat::BrokenZip},
        // A .docx kept in the old container is an encrypted one; a .doc in
        // it is old Word.
        {"geheim.docx", kOle, DocumentFormat::EncryptedOffice},
        {"alt.doc", kOle, DocumentFormat::Doc},
        // A .txt never, and no other name either, whatever it holds.
        {"brief.txt", kRtf, DocumentFormat::None},
        {"brief.TXT", kPdf, DocumentFormat::None},
        {"brief.kvr", kRtf, DocumentFormat::None},
        {"brief", kPdf, DocumentFormat::None},
        {".pdf", kPdf, DocumentFormat::None},
        {"archiv.zip", kDocx, DocumentFormat::None},
    };
    // One TempDir serves every case. Each file is written, classified by path (name and bytes both
    // count) and removed, so only the current case's file is present.
    test::TempDir dir;
    for (const auto& c : cases) {
        dir.write(c.name, c.content);
        // On failure the message shows the name and the first 12 content bytes.
        EXPECT_EQ(conversion_format_of(dir.file(c.name)), c.expected) << c.name << " holding " << c.content.substr(0, 12);
        std::filesystem::remove(dir.file(c.name));
    }
}

// A missing file and a directory that carries a .pdf name must both give None, not an error.
TEST(DocumentFormat, WhatIsNoReadableFileIsNoDocument) {
    test::TempDir dir;
    EXPECT_EQ(conversion_format_of(dir.file("fehlt.pdf")), DocumentFormat::None);
    std::filesystem::create_directory(dir.file("ordner.pdf"));
    EXPECT_EQ(conversion_format_of(dir.file("ordner.pdf")), DocumentFormat::None);
}

// Wraps an in-memory string as a ZipArchive source: the total size plus a callback that fills out
// from offset. The bound check is written as out.size() > size - offset, after first ruling out
// offset > size, so offset + out.size() is never computed and cannot overflow. The lambda holds
// its own copy of bytes.
std::optional<ZipArchive> zip_in(const std::string& bytes) {
    return ZipArchive::read(bytes.size(), [bytes](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
        bytes.copy(reinterpret_cast<char*>(out.data()), out.size(), offset);
        return true;
    });
}

TEST(ZipArchive, FindsMembersByTheCentralDirectoryAndNotInBrokenOnes) {
    // The archive comment is 300 'c' bytes followed by a false end-record signature. The real end
    // record must still be found, so the expected result is found = true.
    const std::string with_comment = zip_of({stored("a.xml", "x"), stored("word/document.xml", "y")},
                                            std::string(300, 'c') + "PK\x05\x06 falsch");
    const std::string docx = zip_of({stored("[Content_Types].xml", "<Types/>"), stored("word/document.xml", "<w/>")});
    // The central directory pointing beyond the end record.
    std::string bad_offset = docx;
    // With no comment the end record is the last 22 bytes, and its central directory offset field
    // starts 16 bytes in, at size - 6. Setting its low byte to 0x7F points past the end record.
    bad_offset[bad_offset.size() - 6] = '\x7F';
    // An entry count larger than the directory holds.
    std::string too_many = docx;
    // The record's total entry count (size - 12) and its count on this disk (size - 14) both
    // become 9, while the directory holds 2 entries.
    too_many[too_many.size() - 12] = '\x09';
    too_many[too_many.size() - 14] = '\x09';
    // Parts of a split archive.
    std::string split = docx;
    // size - 18 is the record's disk number field; setting it to 1 marks the archive as one part
    // of a split set.
    split[split.size() - 18] = '\x01';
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
        {"more entries than the directory holds", too_many, false},
        {"split archive", split, false},
        {"no zip", "Hallo Welt", false},
        {"empty", "", false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        dir.write("z.docx", c.zip);
        const std::optional<ZipArchive> zip = ZipArchive::open(dir.file("z.docx"));
        // has is asked only when open succeeded; any failure to open counts as not found.
        EXPECT_EQ(zip && zip->has("word/document.xml"), c.found) << c.what;
    }
}

TEST(ZipArchive, UnpacksMembersWithinTheirLimitAndChecksThem) {
    // The needle starts at byte 12 + 5000 = 5012 and ends at 5023; the text is 75036 bytes long.
    // That is under the 1 << 20 limit, over 4096, and puts the needle beyond a 5000 limit.
    const std::string text = "<w:document>" + std::string(5000, 'a') + "txbxContent" + std::string(70000, 'b') + "</w:document>";
    std::string bad_crc = zip_of({deflated("packed.xml", text)});
    // Byte 14 of the local header is the first CRC byte. Flipping its low bit and the same bit in
    // the central directory copy (16 bytes after that header's signature) keeps both copies equal
    // but wrong for the data. member must then fail, while member_holds is still expected to find
    // the needle.
    bad_crc[14] = static_cast<char>(bad_crc[14] ^ 1);
    const std::size_t dir_crc = bad_crc.rfind("PK\x01\x02") + 16;
    bad_crc[dir_crc] = static_cast<char>(bad_crc[dir_crc] ^ 1);
    std::string encrypted = zip_of({stored("packed.xml", text)});
    // Byte 8 of the central directory entry is the general-purpose flags; setting it to 1 sets the
    // encryption bit.
    encrypted[encrypted.rfind("PK\x01\x02") + 8] = 1;
    const struct {
        const char* what;
        std::string zip;
        std::size_t most;
        bool read;
        bool holds;
    } cases[] = {
        {"stored", zip_of({stored("packed.xml", text)}), 1u << 20, true, true},
        {"packed", zip_of({deflated("packed.xml", text)}), 1u << 20, true, true},
        {"larger than the limit", zip_of({deflated("packed.xml", text)}), 4096, false, false},
        {"the needle beyond the limit", zip_of({deflated("packed.xml", text)}), 5000, false, false},
        {"checksum wrong", bad_crc, 1u << 20, false, true},
        {"encrypted", encrypted, 1u << 20, false, false},
        {"packed stream cut", zip_of({test::ZipMember{"packed.xml", deflated("x", text).data.substr(0, 8), true,
                                                      test::crc32_of(text), static_cast<std::uint32_t>(text.size())}}),
         1u << 20, false, false},
    };
    for (const auto& c : cases) {
        const std::optional<ZipArchive> zip = zip_in(c.zip);
        // In every case the central directory stays intact, so opening must succeed and only
        // reading the member may fail.
        ASSERT_TRUE(zip) << c.what;
        const std::optional<std::string> member = zip->member("packed.xml", c.most);
        EXPECT_EQ(member.has_value(), c.read) << c.what;
        if (member) {
            EXPECT_EQ(*member, text) << c.what;
        }
        EXPECT_EQ(zip->member_holds("packed.xml", "txbxContent", c.most), c.holds) << c.what;
        // A name absent from the directory never yields a member, whatever the limit.
        EXPECT_FALSE(zip->member("fehlt.xml", c.most)) << c.what;
    }
}

TEST(PackageParts, SayWhereTheDocumentIsAndWhetherItIsEncrypted) {
    // Attributes in any order and with any prefix, references read, paths
    // from the package root.
    EXPECT_EQ(office_document_target(relationships("/word/document22.xml")), "word/document22.xml");
    // Single quotes, Target before Type, another Type namespace ending in officeDocument, and the
    // character references &#x2F; and &amp; resolved to "/" and "&".
    EXPECT_EQ(office_document_target("<Relationships><Relationship Target='w&#x2F;d&amp;x.xml' Id='r' "
                                     "Type='http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument'/>"
                                     "</Relationships>"),
              "w/d&x.xml");
    // An external target is not a package part, so the result is empty.
    EXPECT_EQ(office_document_target("<Relationships><Relationship TargetMode=\"External\" Target=\"http://x/d.xml\" "
                                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                     "officeDocument\"/></Relationships>"),
              "");
    // A relationship inside an XML comment is ignored.
    EXPECT_EQ(office_document_target("<!-- <Relationship Type=\"/officeDocument\" Target=\"a.xml\"/> -->"), "");
    // ".." segments cannot climb above the package root: "../../a.xml" resolves to "a.xml".
    EXPECT_EQ(office_document_target("<Relationship Type=\"/officeDocument\" Target=\"../../a.xml\"/>"), "a.xml");
    // An element that is never closed gives an empty result rather than a partial match.
    EXPECT_EQ(office_document_target("<Relationship Type=\"/officeDocument\" Target=\"a.xml\""), "");
    EXPECT_EQ(epub_package_path(kContainer), "OEBPS/content.opf");
    EXPECT_EQ(manifest_package_type(manifest("application/vnd.oasis.opendocument.text", false)),
              "application/vnd.oasis.opendocument.text");
    EXPECT_TRUE(manifest_has_encryption(manifest("application/vnd.oasis.opendocument.text", true)));
    EXPECT_FALSE(manifest_has_encryption(manifest("application/vnd.oasis.opendocument.text", false)));
}

}  // namespace
}  // namespace kivro::transfer
