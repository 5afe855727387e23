// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Documents made at test time: one German source (umlauts, ß, „ “, –, €, a
// heading, a list, a table, two paragraphs) as Word, OpenDocument, EPUB, HTML
// and Markdown (made by pandoc), as RTF written the way Word writes it, and as
// a PDF with a text layer; and hostile ones: a zip bomb named .docx, a
// truncated PDF, an encrypted PDF, a PDF without text, an empty document;
// containers as real producers make them (the main part under another name,
// the mimetype last, cut off, with a password); and documents with a text
// box, as Word and as old Word, made by LibreOffice.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charset/cp1252.h"
#include "child_process.h"
#include "text_files.h"
#include "zip_writer.h"

namespace kivro::test {

inline const std::string kGermanSource =
    "# Größe und Maße\n"
    "\n"
    "Der Bär aß „süße“ Äpfel – für 5 € im Öl-Laden.\n"
    "\n"
    "- erster Punkt\n"
    "- zweiter Punkt\n"
    "\n"
    "| Ware | Preis |\n"
    "|------|-------|\n"
    "| Tee  | 3 €   |\n"
    "\n"
    "Zweiter Absatz mit ß und Übermut.\n";

// What every converted form of the source holds, each on a line of its own
// (the table's cells stand with blanks between them).
inline const std::vector<std::string> kGermanLines = {
    "Größe und Maße",
    "Der Bär aß „süße“ Äpfel – für 5 € im Öl-Laden.",
    "erster Punkt",
    "zweiter Punkt",
    "Tee",
    "3 €",
    "Zweiter Absatz mit ß und Übermut.",
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Runs a shell command line; its exit status.
inline int run_shell(const std::string& command, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const pid_t pid = start_child({"/bin/sh", "-c", command}, {});
    return wait_for_exit(pid, limit);
}

inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The source turned by pandoc into `name` (its extension names the format).
// False when pandoc failed.
inline bool write_with_pandoc(const std::filesystem::path& dir, const std::string& markdown, const std::string& name) {
    const std::filesystem::path source = dir / (".source-" + name + ".md");
    write_file(source, markdown);
    const int rc = run_shell("pandoc -s --metadata pagetitle=Brief -f markdown " + quoted(source.string()) + " -o " +
                             quoted((dir / name).string()) + " 2>/dev/null");
    std::filesystem::remove(source);
    return rc == 0;
}

// The source as Word writes RTF: characters of its code page as \'hh, the
// others as \uN with "?" standing in for older readers.
inline std::string word_style_rtf() {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031"
           "{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
           "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
           "\\pard\\sa200\\sl276\\slmult1\\b\\f0\\fs32\\lang7 Gr\\'f6\\'dfe und Ma\\'dfe\\b0\\fs22\\par\r\n"
           "Der B\\'e4r a\\'df \\u8222?s\\'fc\\'dfe\\u8220? \\'c4pfel \\u8211? f\\'fcr 5 \\u8364? im \\'d6l-Laden.\\par\r\n"
           "{\\pntext\\f1\\'b7\\tab}erster Punkt\\par\r\n"
           "{\\pntext\\f1\\'b7\\tab}zweiter Punkt\\par\r\n"
           "\\trowd\\cellx3000\\cellx6000 \\intbl Ware\\cell Preis\\cell\\row\r\n"
           "\\trowd\\cellx3000\\cellx6000 \\intbl Tee\\cell 3 \\u8364?\\cell\\row\r\n"
           "\\pard Zweiter Absatz mit \\'df und \\'dcbermut.\\par\r\n"
           "}\r\n";
}

// A PDF of the given pages, each a list of lines (UTF-8, Windows-1252
// characters only), with a text layer in Helvetica.
inline std::string pdf_of_pages(const std::vector<std::vector<std::string>>& pages, bool with_text = true) {
    std::vector<std::string> objects;
    const std::size_t page_count = pages.size();
    // 1 catalog, 2 page tree, 3 font, then a page and its content for each page.
    std::string kids;
    for (std::size_t i = 0; i < page_count; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_count) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < page_count; ++i) {
        std::string content;
        if (with_text) {
            content = "BT /F1 11 Tf 14 TL 56 780 Td\n";
            for (const std::string& line : pages[i]) {
                std::string escaped;
                for (char c : charset::utf8_to_cp1252(line)) {
                    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
                    escaped += c;
                }
                content += "(" + escaped + ") Tj T*\n";
            }
            content += "ET";
        } else {
            content = "0.2 0.2 0.8 rg 56 500 300 200 re f";
        }
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The source's lines as one PDF page (the list with its dashes, the table's
// cells apart).
inline std::string german_pdf() {
    return pdf_of_pages({{"Größe und Maße", "", "Der Bär aß „süße“ Äpfel – für 5 € im Öl-Laden.", "",
                          "- erster Punkt", "- zweiter Punkt", "", "Ware Preis", "Tee 3 €", "",
                          "Zweiter Absatz mit ß und Übermut."}});
}

// The source in every form, named brief.<ext>; false when a tool failed.
inline bool write_german_documents(const std::filesystem::path& dir) {
    for (const char* ext : {"docx", "odt", "epub", "html"})
        if (!write_with_pandoc(dir, kGermanSource, std::string("brief.") + ext)) return false;
    write_file(dir / "brief.md", kGermanSource);
    write_file(dir / "brief.rtf", word_style_rtf());
    write_file(dir / "brief.pdf", german_pdf());
    return true;
}

// A .docx whose document part unpacks to about `megabytes` MiB of paragraphs
// (a few MiB packed): the packed stream made by gzip.
inline bool write_zip_bomb(const std::filesystem::path& dir, const std::string& name, int megabytes = 400) {
    const std::string packed = (dir / ".bomb.gz").string();
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    const std::string tail = "</w:body></w:document>";
    const std::string command = "{ printf '%s' " + quoted(head) +
                                "; yes '<w:p><w:r><w:t>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</w:t></w:r></w:p>' | "
                                "tr -d '\\n' | head -c " + std::to_string(megabytes) + "M; printf '%s' " +
                                quoted(tail) + "; } | gzip -1 -n > " + quoted(packed);
    if (run_shell(command) != 0) return false;
    const std::string gz = read_text(packed);
    std::filesystem::remove(packed);
    // gzip: a 10-byte header, the raw stream, CRC-32 and size (little-endian).
    if (gz.size() < 18) return false;
    auto le32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(gz[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(gz[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(gz[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(gz[at + 3])) << 24;
    };
    ZipMember document{"word/document.xml", gz.substr(10, gz.size() - 18), true, le32(gz.size() - 8),
                       le32(gz.size() - 4)};
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    write_file(dir / name, zip_of({stored("_rels/.rels", rels), document}));
    return true;
}

// The hostile and broken documents, each under its own name; false when a tool failed.
inline bool write_hostile_documents(const std::filesystem::path& dir) {
    if (!write_zip_bomb(dir, "bombe.docx")) return false;
    const std::string pdf = german_pdf();
    write_file(dir / "abgeschnitten.pdf", pdf.substr(0, pdf.size() / 2));
    write_file(dir / ".klar.pdf", pdf);
    const int rc = run_shell("qpdf --encrypt geheim besitzer 256 -- " + quoted((dir / ".klar.pdf").string()) + " " +
                             quoted((dir / "verschluesselt.pdf").string()));
    std::filesystem::remove(dir / ".klar.pdf");
    if (rc != 0) return false;
    write_file(dir / "gescannt.pdf", pdf_of_pages({{}}, false));
    return write_with_pandoc(dir, "", "leer.docx");
}

// Containers as producers make them, each holding one line of the source:
// Word Online's (its main part word/document22.xml, named by the package's
// relationships), an EPUB whose mimetype comes last, that Word document cut
// off after 300 bytes as in a broken download, and an OpenDocument text with
// a password (its manifest holds encryption data, its members are sealed).
inline const std::string kWordOnlineLine = "Größe und Maße aus Word Online";
inline const std::string kEpubLine = "Der Bär aß im E-Book.";
// A Word document as small as pandoc and LibreOffice take it: its main
// part `part` holding `body` (paragraphs of WordprocessingML, VML allowed),
// named by the package's relationships.
inline std::string word_document(const std::string& body, const std::string& part = "word/document.xml") {
    return zip_of(
        {deflated("[Content_Types].xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
                  "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                  "ContentType=\"application/xml\"/><Override PartName=\"/" + part + "\" "
                  "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                  "</Types>"),
         deflated("_rels/.rels",
                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                  "Target=\"/" + part + "\" Id=\"rId1\" /></Relationships>"),
         deflated(part, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                        "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" +
                            body + "</w:body></w:document>")});
}

inline std::string word_paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

inline void write_unusual_containers(const std::filesystem::path& dir) {
    const std::string word_online = word_document(word_paragraph(kWordOnlineLine), "word/document22.xml");
    write_file(dir / "wordonline.docx", word_online);
    write_file(dir / "abgeschnitten.docx", word_online.substr(0, 300));
    write_file(
        dir / "mimetype-zuletzt.epub",
        zip_of({deflated("META-INF/container.xml",
                         "<?xml version=\"1.0\"?><container version=\"1.0\" "
                         "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                         "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
                         "</container>"),
                deflated("OEBPS/content.opf",
                         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                         "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
                         "id=\"id\">kivro</dc:identifier><dc:title>Brief</dc:title><dc:language>de</dc:language></metadata>"
                         "<manifest><item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
                         "<spine><itemref idref=\"t\"/></spine></package>"),
                deflated("OEBPS/text.xhtml", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                                             "<title>Brief</title></head><body><p>" +
                                                 kEpubLine + "</p></body></html>"),
                stored("mimetype", "application/epub+zip")}));
    write_file(dir / "geschuetzt.odt",
               zip_of({stored("mimetype", "application/vnd.oasis.opendocument.text"),
                       stored("content.xml", "\xCB\x1F\x8E versiegelt \x02\x91"),
                       deflated("META-INF/manifest.xml",
                                "<?xml version=\"1.0\"?><manifest:manifest "
                                "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
                                "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                                "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\">"
                                "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\"><manifest:algorithm "
                                "manifest:algorithm-name=\"Blowfish CFB\"/></manifest:encryption-data>"
                                "</manifest:file-entry></manifest:manifest>")}));
}

// A letter whose middle paragraph stands in a text box (a frame), as
// LibreOffice writes it for Word and old Word: textfeld.docx and
// textfeld.doc. False when LibreOffice failed or is missing.
inline const std::string kTextBoxLine = "Bildunterschrift im Textfeld: Größe und Maße";
inline bool write_text_box_documents(const std::filesystem::path& dir) {
    const std::filesystem::path work = dir / ".libreoffice";
    std::filesystem::create_directories(work);
    write_file(work / "textfeld.fodt",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
               "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
               "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
               "<text:p>Der Brief beginnt.</text:p><text:p><draw:frame draw:name=\"Textfeld 1\" "
               "text:anchor-type=\"paragraph\" svg:width=\"8cm\" svg:height=\"2cm\"><draw:text-box><text:p>" +
                   kTextBoxLine +
                   "</text:p></draw:text-box></draw:frame></text:p><text:p>Zweiter Absatz.</text:p>"
                   "</office:text></office:body></office:document>");
    bool made = true;
    for (const char* format : {"docx", "doc"}) {
        made = made && run_shell("soffice -env:UserInstallation=file://" + quoted((work / "profile").string()) +
                                     " --headless --convert-to " + format + " --outdir " + quoted(dir.string()) + " " +
                                     quoted((work / "textfeld.fodt").string()) + " >/dev/null 2>&1") == 0;
    }
    std::filesystem::remove_all(work);
    return made && std::filesystem::exists(dir / "textfeld.docx") && std::filesystem::exists(dir / "textfeld.doc");
}

}  // namespace kivro::test
