// SPDX-License-Identifier: GPL-3.0-or-later
// The real converters (pandoc, pdftotext, LibreOffice) on documents made at
// test time, each in the sandbox where bubblewrap can make one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "document_fixtures.h"
#include "other_programs.h"
#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "platform/sandbox/sandboxed_child_runner.h"
#include "temp_dir.h"
#include "transfer/conversion_cache.h"

namespace kivro::transfer {
namespace {

using namespace std::chrono_literals;

// Each test gets its own pump, process runner and sandboxed runner, while the documents are
// written once for the whole suite. Members are built in the order they are declared, so pump_
// must stay above processes_, which takes it, and processes_ above runner_, which wraps it.
class Converters : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        documents_ = new test::TempDir;
        ASSERT_TRUE(test::write_german_documents(documents_->path));
        ASSERT_TRUE(test::write_hostile_documents(documents_->path));
        test::write_unusual_containers(documents_->path);
    }
    // Set back to null after the delete, so a later SetUpTestSuite starts from no folder.
    static void TearDownTestSuite() {
        delete documents_;
        documents_ = nullptr;
    }
    // Gives the path of a suite document inside the shared folder, so it is only usable once
    // SetUpTestSuite has run.
    std::string file(const std::string& name) const { return documents_->file(name); }

    // Static, so every test of the suite reads the same folder; it is defined out of class just
    // below.
    static test::TempDir* documents_;
    platform::qt::QtEventPump pump_;
    platform::qt::QtChildRunner processes_{pump_};
    platform::sandbox::SandboxedChildRunner runner_{processes_};
};
test::TempDir* Converters::documents_ = nullptr;

// An environment variable's value for one test.
class EnvironmentFor {
public:
    // Remembers any earlier value before setting the new one; setenv's last argument 1 replaces a
    // value already there. Only the pointer name_ is kept, so the name must outlive the object, as
    // the string literals passed here do.
    EnvironmentFor(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts the earlier value back, or unsets the variable if there was none, so a variable that
    // was absent before the test is absent after it.
    ~EnvironmentFor() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    // An empty optional means the variable was unset, which is not the same as set to an empty
    // string.
    std::optional<std::string> old_;
};

// A PATH for one test.
class PathFor : public EnvironmentFor {
public:
    // Replaces the whole PATH, so only programs in the given folders are found by name.
    explicit PathFor(const std::string& path) : EnvironmentFor("PATH", path) {}
};

TEST_F(Converters, EveryFormOfTheGermanSourceArrivesAsItsText) {
    DocumentConverter converter(runner_);
    DocumentTexts texts(converter);
    for (const char* name : {"brief.docx", "brief.odt", "brief.epub", "brief.html", "brief.md", "brief.rtf", "brief.pdf"}) {
        const ConversionCache::Text t = texts.text_for(file(name));
        ASSERT_NE(t, nullptr) << name;
        ASSERT_TRUE(t->ok()) << name << ": " << t->reason;
        for (const std::string& line : test::kGermanLines)
            EXPECT_NE(t->text.find(line), std::string::npos) << name << " lacks \"" << line << "\" in:\n" << t->text;
        // Lines end as on the PC: CR LF, and never a lone LF.
        EXPECT_EQ(t->text.find("\n"), t->text.find("\r\n") + 1) << name;
        // The check above also needs at least one LF: with none, npos is compared with npos+1,
        // which wraps to 0. For "a\r\nb" it compares 2 with 1+1. The loop then checks every later
        // LF, and at-1 is in range because the first LF follows a CR.
        for (std::size_t at = t->text.find('\n'); at != std::string::npos; at = t->text.find('\n', at + 1))
            EXPECT_EQ(t->text[at - 1], '\r') << name << " at " << at;
    }
    // Seven names, seven conversions: each file is converted exactly once.
    EXPECT_EQ(texts.conversions(), 7);
}

TEST_F(Converters, RtfAsWordWritesItKeepsEveryCharacterAfterAnEscape) {
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"f\\u252?r", "für"},
        {"\\u8222?Hallo\\u8220?", "„Hallo“"},
        {"a \\u8211? b", "a – b"},
        {"\\u8364?Euro", "€Euro"},
        {"5 \\u8364? im", "5 € im"},
        {"gr\\'fc\\'dfe", "grüße"},
        {"\\uc2 f\\u252??r", "für"},
    };
    // One folder for all cases, with x.rtf rewritten each time. The converter is called directly
    // rather than through DocumentTexts.
    test::TempDir dir;
    DocumentConverter converter(runner_);
    for (const auto& c : cases) {
        dir.write("x.rtf", std::string("{\\rtf1\\ansi\\ansicpg1252\\uc1 ") + c.rtf + "\\par}");
        const ConvertedText t = converter.convert(dir.file("x.rtf"), DocumentFormat::Rtf);
        ASSERT_TRUE(t.ok()) << t.reason;
        EXPECT_EQ(t.text, std::string(c.text) + "\r\n") << c.rtf;
    }
}

TEST_F(Converters, HostileAndBrokenDocumentsCostOnlyTheirOwnConversion) {
    const struct {
        const char* name;
        ConversionFailure failure;
        const char* reason_part;
    } cases[] = {
        {"bombe.docx", ConversionFailure::Impossible, "pandoc"},
        {"abgeschnitten.pdf", ConversionFailure::Impossible, "PDF beschädigt"},
        {"verschluesselt.pdf", ConversionFailure::Protected, "Kennwort"},
        {"gescannt.pdf", ConversionFailure::NoText, "ohne Textebene"},
        {"leer.docx", ConversionFailure::NoText, "leer"},
    };
    DocumentConverter converter(runner_);
    DocumentTexts texts(converter);
    for (const auto& c : cases) {
        // The clock restarts for each case, so the 60 s bound holds for each document's own
        // conversion and not for the loop.
        const auto start = std::chrono::steady_clock::now();
        const ConversionCache::Text t = texts.text_for(file(c.name));
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->failure, c.failure) << c.name << ": " << t->reason;
        EXPECT_NE(t->reason.find(c.reason_part), std::string::npos) << t->reason;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << c.name;
    }
}

// Documents as other programs write them, each with what a braille line
// should get of it, and what it should not.
TEST_F(Converters, TablesImagesFurnitureLettersAndCodePagesReadAsLines) {
    test::TempDir dir;
    // A pipe table with an empty cell in the Öl row, shared by notiz.md and by tabelle.docx.
    const std::string table_md = "| Ware | Preis |\n|------|-------|\n| Tee | 3 € |\n| Öl | |\n\n";
    // Holds an escaped img inside noscript, one image with alt text and one without. The absent
    // list requires that neither "[]" nor "img" survive, while the alt text does. The escaped
    // paragraph must come out as the "für x finden" line expected below.
    dir.write("seite.html",
              "<html><body><p>Vorher</p><noscript>&lt;img src=\"pixel.gif\"&gt;</noscript>"
              "<table><tr><th>Ware</th><th>Preis</th></tr><tr><td>Tee</td><td>3 €</td></tr></table>"
              "<p><img src=\"hund.png\" alt=\"Ein Hund\"></p><p><img src=\"deko.png\"></p>"
              "<p>fu\xCC\x88r \xF0\x9D\x91\xA5 \xEF\xAC\x81nden</p></body></html>");
    dir.write("notiz.md", table_md + "![Ein Hund](hund.png)\n\n![](deko.png)\n\nEnde\n");
    // The Word file is written by pandoc from the same Markdown, followed by a closing "Ende".
    ASSERT_TRUE(test::write_with_pandoc(dir.path, table_md + "Ende\n", "tabelle.docx"));
    std::vector<std::vector<std::string>> pages;
    // Each page's paragraph goes on on the next page.
    for (int p = 1; p <= 4; ++p) {
        // Page p names the letter 'A'+p, so page 1 says B and page 4 says E. The expected text
        // runs page 1 straight into page 2's lines: the repeated heading, the blank line and the
        // "Seite p von 4" footer are all gone.
        const std::string letter(1, static_cast<char>('A' + p));
        pages.push_back({"Bericht über Maße", "weiter auf Seite " + letter + ".", "Absatz " + letter + " geht", "",
                         "Seite " + std::to_string(p) + " von 4"});
    }
    dir.write("bericht.pdf", test::pdf_of_pages(pages));
    // The \' bytes must be read under the font's \fcharset238 and not under \ansicpg1252; the
    // absent list holds what the other reading would give.
    dir.write("tschechisch.rtf",
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Calibri;}}"
              "\\f0 \\'c8l\\'e1nek mo\\'f8e\\par}");
    // The name of a character style in the stylesheet must not reach the text, hence "Aufz" among
    // the absent parts.
    dir.write("liste.rtf",
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
              "{\\stylesheet{\\ql Normal;}{\\*\\cs16 \\additive Aufz\\'e4hlungszeichen;}}"
              "\\pard Eine Liste:\\par\\pard erster Punkt\\par}");
    // Entries in lines are substrings to be found, and may span several lines through embedded CR
    // LF.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {"seite.html", {"Vorher", "Ware | Preis", "Tee | 3 €", "Ein Hund", "für x finden"}, {"[]", "img", "+--", "[Ein"}},
        {"notiz.md", {"Ware | Preis", "Tee | 3 €", "Öl", "Ein Hund", "Ende"}, {"[]", "+--", "Öl |"}},
        {"tabelle.docx", {"Ware | Preis", "Tee | 3 €", "Ende"}, {"+--", "---"}},
        {"bericht.pdf",
         {"Bericht über Maße\r\nweiter auf Seite B.\r\nAbsatz B geht\r\nweiter auf Seite C.\r\nAbsatz C geht\r\n"},
         {"von 4", "Maße\r\nweiter auf Seite C", "\r\n\r\n"}},
        // Č is not in the device's table: it goes as C; á is.
        {"tschechisch.rtf", {"Clánek more"}, {"È", "ø"}},
        {"liste.rtf", {"Eine Liste:\r\n\r\nerster Punkt"}, {"Aufz"}},
    };
    DocumentConverter converter(runner_);
    DocumentTexts texts(converter);
    for (const auto& c : cases) {
        const ConversionCache::Text t = texts.text_for(dir.file(c.name));
        ASSERT_NE(t, nullptr) << c.name;
        ASSERT_TRUE(t->ok()) << c.name << ": " << t->reason;
        for (const std::string& line : c.lines)
            EXPECT_NE(t->text.find(line), std::string::npos) << c.name << " lacks \"" << line << "\" in:\n" << t->text;
        for (const std::string& part : c.absent)
            EXPECT_EQ(t->text.find(part), std::string::npos) << c.name << " has \"" << part << "\" in:\n" << t->text;
    }
}

TEST_F(Converters, ContainersAreReadAsTheirFormatsDefineThemAndACutOffOneIsNoText) {
    const struct {
        const char* name;
        ConversionFailure failure;
        std::string text_or_reason;
    } cases[] = {
        {"wordonline.docx", ConversionFailure::None, test::kWordOnlineLine},
        {"mimetype-zuletzt.epub", ConversionFailure::None, test::kEpubLine},
        {"abgeschnitten.docx", ConversionFailure::Impossible,
         "Umwandlung nicht möglich: Zip-Archiv unvollständig oder beschädigt"},
        {"geschuetzt.odt", ConversionFailure::Protected,
         "Datei ist geschützt: OpenDocument-Datei mit Kennwort verschlüsselt"},
    };
    DocumentConverter converter(runner_);
    DocumentTexts texts(converter);
    for (const auto& c : cases) {
        const ConversionCache::Text t = texts.text_for(file(c.name));
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->failure, c.failure) << c.name << ": " << t->reason;
        // A successful case compares the text with the expected line plus CR LF; a failed one
        // compares the full reason exactly.
        EXPECT_EQ(t->ok() ? t->text : t->reason, t->ok() ? c.text_or_reason + "\r\n" : c.text_or_reason) << c.name;
    }
}

TEST_F(Converters, TextBoxesAndOldWordArriveThroughLibreOfficeInItsOwnProfile) {
    // Skipped rather than failed where soffice cannot be found.
    if (test::find_program("soffice").empty())
        GTEST_SKIP() << "LibreOffice is not installed (scripts/install-deps.sh --test installs it)";
    test::TempDir dir;
    ASSERT_TRUE(test::write_text_box_documents(dir.path));
    // HOME is read up front, to check afterwards that LibreOffice left no profile under it.
    const std::string home = std::getenv("HOME");
    // A temporary folder of this test's own, to find what is left in it.
    test::TempDir temporary;
    // Declared after temporary, so TMPDIR is restored before that folder is removed.
    EnvironmentFor tmpdir("TMPDIR", temporary.path);
    DocumentConverter converter(runner_);
    for (const char* name : {"textfeld.docx", "textfeld.doc"}) {
        const ConvertedText t = converter.convert(dir.file(name), conversion_format_of(dir.file(name)));
        ASSERT_TRUE(t.ok()) << name << ": " << t.reason;
        EXPECT_EQ(t.text, "Der Brief beginnt.\r\n\r\n" + test::kTextBoxLine + "\r\n\r\nZweiter Absatz.\r\n") << name;
    }
    // pandoc alone drops the text box: it is LibreOffice that reads it.
    DocumentConverter pandoc_only(runner_);
    // Forces pandoc even for a document that would otherwise go to LibreOffice, to show that the
    // text box is then lost.
    pandoc_only.always_use(Converter::Pandoc);
    const ConvertedText without = pandoc_only.convert(dir.file("textfeld.docx"), DocumentFormat::Docx);
    ASSERT_TRUE(without.ok()) << without.reason;
    EXPECT_EQ(without.text.find("Textfeld"), std::string::npos) << without.text;
    // Its profile was a folder of its own, gone afterwards; none in the home.
    EXPECT_FALSE(std::filesystem::exists(home + "/.config/libreoffice"));
    // rfind with position 0 tests for the prefix: no entry in the test's own TMPDIR may start with
    // "kivrolink-child-".
    for (const auto& e : std::filesystem::directory_iterator(temporary.path))
        EXPECT_NE(e.path().filename().string().rfind("kivrolink-child-", 0), 0u) << e.path();
}

TEST_F(Converters, WithoutLibreOfficeATextBoxDocumentGoesThroughPandocAndOldWordCannot) {
    test::TempDir dir;
    dir.write("textfeld.docx",
              test::word_document(test::word_paragraph("Davor") +
                                  "<w:p><w:r><w:pict><v:textbox><w:txbxContent>" + test::word_paragraph("Im Feld") +
                                  "</w:txbxContent></v:textbox></w:pict></w:r></w:p>"));
    // A short header and 1024 zero bytes, enough for conversion_format_of to send it to
    // LibreOffice, as the expected reason shows.
    dir.write("alt.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0'));
    // pandoc is there, LibreOffice is not.
    test::TempDir bin;
    // A symlink lets pandoc run from its real place while PATH holds only this folder.
    std::filesystem::create_symlink(test::find_program("pandoc"), bin.file("pandoc"));
    PathFor path(bin.path);
    DocumentConverter converter(runner_);
    const ConvertedText docx = converter.convert(dir.file("textfeld.docx"), DocumentFormat::Docx);
    ASSERT_TRUE(docx.ok()) << docx.reason;
    EXPECT_NE(docx.text.find("Davor"), std::string::npos) << docx.text;
    const ConvertedText doc = converter.convert(dir.file("alt.doc"), conversion_format_of(dir.file("alt.doc")));
    EXPECT_EQ(doc.failure, ConversionFailure::Impossible);
    EXPECT_EQ(doc.reason, "Umwandlung nicht möglich: LibreOffice ist nicht installiert (Paket libreoffice-writer-nogui)");
}

TEST_F(Converters, AConverterPastItsLimitOrMissingIsReportedByName) {
    test::TempDir bin;
    bin.write("pandoc", "#!/bin/sh\nsleep 30\n");
    std::filesystem::permissions(bin.file("pandoc"), std::filesystem::perms::owner_all);
    platform::ChildLimits limits;
    limits.time = 1s;
    DocumentConverter converter(runner_, limits);
    {
        // /usr/bin and /bin follow so the script's sh and sleep can be found, while bin comes
        // first so the fake pandoc wins.
        PathFor path(bin.path + ":/usr/bin:/bin");
        const auto start = std::chrono::steady_clock::now();
        const ConvertedText t = converter.convert(file("brief.docx"), DocumentFormat::Docx);
        // Finishing in under 10 s shows the child was stopped at the 1 s limit and not waited out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        EXPECT_EQ(t.failure, ConversionFailure::Impossible);
        EXPECT_EQ(t.reason, "Umwandlung nicht möglich: pandoc nach 1 s abgebrochen");
    }
    {
        // Neither converter anywhere.
        PathFor path(bin.path + "/leer");
        // PATH names only bin/leer, which nothing here creates, so neither pandoc nor pdftotext
        // can be found. Each reason names the missing program and its package.
        const ConvertedText docx = converter.convert(file("brief.docx"), DocumentFormat::Docx);
        EXPECT_EQ(docx.reason, "Umwandlung nicht möglich: pandoc ist nicht installiert (Paket pandoc)");
        const ConvertedText pdf = converter.convert(file("brief.pdf"), DocumentFormat::Pdf);
        EXPECT_EQ(pdf.reason, "Umwandlung nicht möglich: pdftotext ist nicht installiert (Paket poppler-utils)");
    }
}

}  // namespace
}  // namespace kivro::transfer
