// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "fake_child_runner.h"
#include "temp_dir.h"
#include "transfer/conversion_cache.h"
#include "document_fixtures.h"
#include "transfer/document_converter.h"
#include "transfer/libreoffice_run.h"
#include "transfer/rtf_fallbacks.h"
#include "zip_writer.h"

namespace kivro::transfer {
namespace {

using platform::ChildEnd;
using test::FakeChildRunner;

// True when the argument list holds this exact argument.
bool has(const std::vector<std::string>& argv, const std::string& arg) {
    return std::find(argv.begin(), argv.end(), arg) != argv.end();
}

TEST(RtfFallbacks, LiteralStandInsBecomeHexEscapes) {
    const struct {
        const char* rtf;
        const char* expected;
    } cases[] = {
        {"f\\u252?r", "f\\u252\\'3fr"},
        {"\\u8222?Hallo\\u8220? \\u8211? 5 \\u8364?", "\\u8222\\'3fHallo\\u8220\\'3f \\u8211\\'3f 5 \\u8364\\'3f"},
        // The blank ends the control word; the stand-in comes after it.
        {"\\u8364 ?Euro", "\\u8364 \\'3fEuro"},
        // Symbol fonts: negative numbers.
        {"\\u-3913?x", "\\u-3913\\'3fx"},
        // Stand-ins already escaped stay as they are; a broken escape ends them.
        {"f\\u252\\'fcr \\u8222\\'84", "f\\u252\\'fcr \\u8222\\'84"},
        {"\\uc3\\u252\\'\\'48", "\\uc3\\u252\\'\\'48"},
        // \ucN counts the stand-ins, and holds until its group closes.
        {"\\uc2 a\\u252??b", "\\uc2 a\\u252\\'3f\\'3fb"},
        {"{\\uc0 a\\u252 b}c\\u252?d", "{\\uc0 a\\u252 b}c\\u252\\'3fd"},
        {"{\\uc2 a\\u252??b}c\\u252?d", "{\\uc2 a\\u252\\'3f\\'3fb}c\\u252\\'3fd"},
        // A stand-in that is a group or a control word is left alone.
        {"\\u252{\\f1 ?}r", "\\u252{\\f1 ?}r"},
        {"\\u252\\par r", "\\u252\\par r"},
        // Escaped braces and backslashes are text, not groups.
        {"\\{\\uc2\\}\\u252?x", "\\{\\uc2\\}\\u252\\'3f\\'78"},
        {"\\\\u252?", "\\\\u252?"},
        // Binary data passes untouched, whatever it holds.
        {"\\bin4 \\u1?{x\\u252?", "\\bin4 \\u1?{x\\u252\\'3f"},
        // Words that only begin like \u, and text with no escapes at all.
        {"\\ul Gr\\'fc\\'dfe\\ulnone ?", "\\ul Gr\\'fc\\'dfe\\ulnone ?"},
        {"Gr\\u246?\\u223?e", "Gr\\u246\\'3f\\u223\\'3fe"},
        {"ende\\u252", "ende\\u252"},
    };
    for (const auto& c : cases) EXPECT_EQ(rtf_for_pandoc(c.rtf), c.expected) << c.rtf;
}

TEST(PlainTextForDevice, LineEndsPagesAndIllFormedParts) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Größe\n\nZweiter Absatz\n", "Größe\r\n\r\nZweiter Absatz\r\n"},
        {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
        // pdftotext ends each page with a form feed.
        {"Seite 1\n\fSeite 2\n\f", "Seite 1\r\n\r\nSeite 2\r\n"},
        {"a\fb", "a\r\n\r\nb\r\n"},
        {std::string("a\0b\n", 4), "ab\r\n"},
        // Windows-1252 bytes: each a "?", with the continuation bytes after it.
        {"Gr\xF6\xDF" "e \xE2\x82\xAC\n", "Gr??e €\r\n"},
        {"\xE2\x82 x \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF", "? x ? ? ?\r\n"},
        {"Text  \n \n\n\t", "Text\r\n"},
        {"\n \n\f", ""},
    };
    // Line ends become CR LF and a form feed becomes a blank line. NUL bytes are removed, bytes
    // that are not valid UTF-8 become "?", and trailing blanks and blank lines are dropped before
    // one final CR LF. Input that is only blank gives an empty string.
    for (const auto& c : cases) EXPECT_EQ(plain_text_for_device(c.in), c.out) << c.in;
}

TEST(DocumentConverter, RunsTheConvertersSafelyAndTakesTheirText) {
    test::TempDir dir;
    dir.write("brief.docx", "x");
    dir.write("form.pdf", "x");
    dir.write("brief.rtf", "{\\rtf1 f\\u252?r}");
    FakeChildRunner runner;
    // Every child run answers with exit 0 and the same UTF-8 text, so each conversion succeeds.
    runner.answer = [](const platform::ChildRun&) { return FakeChildRunner::exited(0, "Größe\n\nAbsatz\n"); };
    platform::ChildLimits limits;
    limits.time = std::chrono::seconds(60);
    DocumentConverter converter(runner, limits);

    const ConvertedText docx = converter.convert(dir.file("brief.docx"), DocumentFormat::Docx);
    ASSERT_TRUE(docx.ok());
    EXPECT_EQ(docx.text, "Größe\r\n\r\nAbsatz\r\n");
    // runs.back() is the child run of the conversion just made.
    const auto& pandoc = runner.runs.back();
    EXPECT_EQ(pandoc.argv.front(), "pandoc");
    for (const char* arg : {"--sandbox", "--wrap=none", "plain", "docx"}) EXPECT_TRUE(has(pandoc.argv, arg)) << arg;
    EXPECT_EQ(pandoc.argv.back(), dir.file("brief.docx"));
    // The time limit given to the converter is passed on to the child run.
    EXPECT_EQ(pandoc.limits.time, std::chrono::seconds(60));
    EXPECT_TRUE(has(pandoc.env, "LC_ALL=C.UTF-8"));

    ASSERT_TRUE(converter.convert(dir.file("form.pdf"), DocumentFormat::Pdf).ok());
    const auto& pdf = runner.runs.back();
    // pdftotext receives exactly these arguments; the final "-" sends its text to standard output.
    EXPECT_EQ(pdf.argv, (std::vector<std::string>{"pdftotext", "-enc", "UTF-8", "-eol", "unix", dir.file("form.pdf"), "-"}));

    // RTF goes through its step before pandoc, on pandoc's standard input.
    ASSERT_TRUE(converter.convert(dir.file("brief.rtf"), DocumentFormat::Rtf).ok());
    const auto& rtf = runner.runs.back();
    EXPECT_TRUE(has(rtf.argv, "rtf"));
    // The RTF file is not named on the command line. Pandoc gets the rewritten RTF on standard
    // input instead.
    EXPECT_FALSE(has(rtf.argv, dir.file("brief.rtf")));
    EXPECT_EQ(rtf.input, "{\\rtf1 f\\u252\\'3fr}");
}

TEST(DocumentConverter, EachFailureHasItsSpokenTextAndAFullReason) {
    const struct {
        DocumentFormat format;
        platform::ChildResult result;
        ConversionFailure failure;
        const char* reason;
    } cases[] = {
        {DocumentFormat::Pdf, FakeChildRunner::exited(1, "", "Command Line Error: Incorrect password\n"),
         ConversionFailure::Protected, "Datei ist geschützt: PDF mit Kennwort verschlüsselt"},
        {DocumentFormat::Pdf, FakeChildRunner::exited(0, "\f\f\n"), ConversionFailure::NoText,
         "Datei enthält keinen Text: PDF ohne Textebene (gescannte Seiten?)"},
        {DocumentFormat::Docx, FakeChildRunner::exited(0, "\n\n"), ConversionFailure::NoText,
         "Datei enthält keinen Text: Dokument ist leer"},
        {DocumentFormat::Pdf,
         FakeChildRunner::exited(1, "", "Syntax Error: Couldn't find trailer dictionary\nSyntax Error: x\n"),
         ConversionFailure::Impossible,
         "Umwandlung nicht möglich: PDF beschädigt oder nicht lesbar (pdftotext: Syntax Error: Couldn't find "
         "trailer dictionary)"},
        {DocumentFormat::Pdf, FakeChildRunner::ended(ChildEnd::NotStarted), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: pdftotext ist nicht installiert (Paket poppler-utils)"},
        {DocumentFormat::Odt, FakeChildRunner::ended(ChildEnd::NotStarted), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: pandoc ist nicht installiert (Paket pandoc)"},
        {DocumentFormat::Docx, FakeChildRunner::ended(ChildEnd::TimedOut), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: pandoc nach 60 s abgebrochen"},
        {DocumentFormat::Html, FakeChildRunner::ended(ChildEnd::TooMuchOutput), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: Text von pandoc größer als 16 MiB"},
        {DocumentFormat::Docx,
         FakeChildRunner::ended(ChildEnd::Crashed, 6, "pandoc: internal error: Unable to commit 1048576 bytes of memory"),
         ConversionFailure::Impossible, "Umwandlung nicht möglich: pandoc hat die Speichergrenze von 1024 MiB erreicht"},
        {DocumentFormat::Pdf, FakeChildRunner::ended(ChildEnd::Crashed, 11), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: pdftotext abgestürzt (Signal 11)"},
        {DocumentFormat::Docx, FakeChildRunner::exited(63, "", "couldn't parse docx file: DocxError\n"),
         ConversionFailure::Impossible, "Umwandlung nicht möglich: pandoc meldet Fehler 63: couldn't parse docx file: DocxError"},
        {DocumentFormat::EncryptedOffice, FakeChildRunner::exited(0, "nie gefragt"), ConversionFailure::Protected,
         "Datei ist geschützt: Word-Dokument mit Kennwort verschlüsselt"},
        // What the container says is enough; no converter is asked.
        {DocumentFormat::EncryptedOpenDocument, FakeChildRunner::exited(0, "nie gefragt"), ConversionFailure::Protected,
         "Datei ist geschützt: OpenDocument-Datei mit Kennwort verschlüsselt"},
        {DocumentFormat::BrokenZip, FakeChildRunner::exited(0, "nie gefragt"), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: Zip-Archiv unvollständig oder beschädigt"},
        {DocumentFormat::OtherZip, FakeChildRunner::exited(0, "nie gefragt"), ConversionFailure::Impossible,
         "Umwandlung nicht möglich: Zip-Archiv ohne Textdokument (weder Word noch OpenDocument-Text noch E-Book)"},
    };
    test::TempDir dir;
    dir.write("datei", "x");
    for (const auto& c : cases) {
        FakeChildRunner runner;
        // The answer lambda captures the case by reference; each case gets a fresh runner and
        // converter.
        runner.answer = [&](const platform::ChildRun&) { return c.result; };
        // No limits are given here; the 60 s, 16 MiB and 1024 MiB in the reasons come from what
        // the converter uses then.
        DocumentConverter converter(runner);
        const ConvertedText t = converter.convert(dir.file("datei"), c.format);
        EXPECT_EQ(t.failure, c.failure) << c.reason;
        EXPECT_EQ(t.reason, c.reason);
        // Every failure leaves the text empty.
        EXPECT_TRUE(t.text.empty()) << c.reason;
    }
    // The spoken text is the reason's part before the colon.
    EXPECT_EQ(spoken_failure(ConversionFailure::Protected), "Datei ist geschützt");
    EXPECT_EQ(spoken_failure(ConversionFailure::NoText), "Datei enthält keinen Text");
    EXPECT_EQ(spoken_failure(ConversionFailure::Impossible), "Umwandlung nicht möglich");
}

TEST(DocumentConverter, AnEbookUnderDrmIsProtected) {
    test::TempDir dir;
    const std::string mimetype = "application/epub+zip";
    dir.write("drm.epub", test::zip_of({test::stored("mimetype", mimetype), test::stored("META-INF/rights.xml", "<r/>")}));
    dir.write("verschluesselt.epub",
              test::zip_of({test::stored("mimetype", mimetype), test::stored("META-INF/encryption.xml", "<e/>")}));
    FakeChildRunner runner;
    // The runner would answer with a failure, so any run would show in the result; none is made.
    runner.answer = [](const platform::ChildRun&) { return FakeChildRunner::exited(64, "", "kaputt"); };
    DocumentConverter converter(runner);
    EXPECT_EQ(converter.convert(dir.file("drm.epub"), DocumentFormat::Epub).failure, ConversionFailure::Protected);
    // A rights file inside the archive is enough to call it protected, without running a
    // converter.
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(converter.convert(dir.file("verschluesselt.epub"), DocumentFormat::Epub).failure,
              ConversionFailure::Protected);
}

TEST(ConverterChoice, LibreOfficeForOldWordAndTextBoxesPandocForTheRest) {
    using enum DocumentFormat;
    constexpr Converter kPandoc = Converter::Pandoc, kOffice = Converter::LibreOffice, kNone = Converter::None;
    const struct {
        DocumentFormat format;
        bool text_boxes;
        ConverterPlan plan;
    } cases[] = {
        {Docx, false, {kPandoc, kNone}},    {Docx, true, {kOffice, kPandoc}}, {Odt, true, {kOffice, kPandoc}},
        {Rtf, true, {kOffice, kPandoc}},    {Rtf, false, {kPandoc, kNone}},   {Doc, false, {kOffice, kNone}},
        {Epub, true, {kPandoc, kNone}},     {Html, false, {kPandoc, kNone}},  {Pdf, false, {Converter::Pdftotext, kNone}},
        {OtherZip, false, {kNone, kNone}},
    };
    for (const auto& c : cases) {
        // A plan names the converter tried first and the one used instead. LibreOffice goes first
        // for old Word, and for Word, OpenDocument and RTF with text boxes, with pandoc in its
        // place; EPUB ignores text boxes.
        const ConverterPlan plan = converters_for(c.format, c.text_boxes);
        EXPECT_EQ(plan.first, c.plan.first) << static_cast<int>(c.format) << " " << c.text_boxes;
        EXPECT_EQ(plan.instead, c.plan.instead) << static_cast<int>(c.format) << " " << c.text_boxes;
    }

    // A text box by the mark each format gives it, also in a main part of
    // another name, and not where there is none.
    const std::string box = "<w:p><w:r><w:pict><v:textbox><w:txbxContent>" + test::word_paragraph("Feld") +
                            "</w:txbxContent></v:textbox></w:pict></w:r></w:p>";
    // Builds an OpenDocument text archive with its mimetype entry stored and content.xml deflated.
    const auto odt = [](const std::string& content) {
        return test::zip_of({test::stored("mimetype", "application/vnd.oasis.opendocument.text"),
                             test::deflated("content.xml", content)});
    };
    const struct {
        const char* name;
        std::string content;
        DocumentFormat format;
        bool holds;
    } files[] = {
        {"feld.docx", test::word_document(box, "word/document22.xml"), Docx, true},
        {"ohne.docx", test::word_document(test::word_paragraph("txbx")), Docx, false},
        {"rahmen.odt", odt("<text:p><draw:frame><draw:text-box><text:p>Feld</text:p></draw:text-box></draw:frame>"), Odt,
         true},
        {"form.odt", odt("<draw:custom-shape draw:name=\"Textfeld 2\"><text:p>Feld</text:p></draw:custom-shape>"), Odt,
         true},
        {"ohne.odt", odt("<text:p>draw:text-box</text:p>"), Odt, false},
        {"feld.rtf", "{\\rtf1 {\\shp{\\*\\shpinst{\\shptxt Feld}}}}", Rtf, true},
        {"ohne.rtf", "{\\rtf1 shptxt}", Rtf, false},
    };
    test::TempDir dir;
    for (const auto& f : files) {
        dir.write(f.name, f.content);
        EXPECT_EQ(holds_text_boxes(dir.file(f.name), f.format), f.holds) << f.name;
    }
}

TEST(DocumentConverter, LibreOfficeReadsInAProfileOfItsOwnAndPandocStandsInWhenItCannot) {
    test::TempDir dir;
    // The eight leading bytes and 504 zeros make a 512-byte file that conversion_format_of is
    // expected to take as old Word.
    dir.write("alt.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
    dir.write("feld.docx", test::word_document("<w:p><w:txbxContent/></w:p>"));
    const std::string html = "<p>Feld</p><img src=\"a.gif\" name=\"DrawObject1\" alt=\"DrawObject1\">";
    const struct {
        const char* what;
        const char* file;
        platform::ChildResult office;
        std::vector<std::string> programs;
        const char* reason;  // empty: the text arrived
    } cases[] = {
        {"old Word", "alt.doc", FakeChildRunner::exited(0, html), {"soffice", "pandoc"}, ""},
        {"text boxes", "feld.docx", FakeChildRunner::exited(0, html), {"soffice", "pandoc"}, ""},
        {"not installed", "feld.docx", FakeChildRunner::ended(ChildEnd::NotStarted), {"soffice", "pandoc"}, ""},
        {"past its time", "feld.docx", FakeChildRunner::ended(ChildEnd::TimedOut), {"soffice", "pandoc"}, ""},
        {"wrote nothing", "feld.docx",
         FakeChildRunner::exited(0, "", "Warning: failed to launch javaldx\nError: source file could not be loaded\n"),
         {"soffice", "pandoc"}, ""},
        {"broken off", "feld.docx", FakeChildRunner::ended(ChildEnd::Stopped), {"soffice"},
         "Umwandlung nicht möglich: LibreOffice abgebrochen"},
        {"old Word unread", "alt.doc",
         FakeChildRunner::exited(0, "", "Warning: failed to launch javaldx\nError: source file could not be loaded\n"),
         {"soffice"}, "Umwandlung nicht möglich: LibreOffice kann die Datei nicht lesen (Error: source file could not be loaded)"},
        {"old Word without LibreOffice", "alt.doc", FakeChildRunner::ended(ChildEnd::NotStarted), {"soffice"},
         "Umwandlung nicht möglich: LibreOffice ist nicht installiert (Paket libreoffice-writer-nogui)"},
    };
    for (const auto& c : cases) {
        FakeChildRunner runner;
        runner.answer = [&](const platform::ChildRun& r) {
            // soffice gets the case's result; any other program answers "Feld".
            return r.argv[0] == "soffice" ? c.office : FakeChildRunner::exited(0, "Feld\n");
        };
        DocumentConverter converter(runner);
        const std::string path = dir.file(c.file);
        // The format is taken from the path, so the text-box check decides the plan for feld.docx.
        const ConvertedText t = converter.convert(path, conversion_format_of(path));
        std::vector<std::string> programs;
        for (const auto& r : runner.runs) programs.push_back(r.argv[0]);
        // Pandoc runs after LibreOffice when LibreOffice is missing, timed out or wrote nothing,
        // but not when it was broken off. Old Word has no pandoc fallback at all.
        EXPECT_EQ(programs, c.programs) << c.what;
        EXPECT_EQ(t.reason, c.reason) << c.what;
        if (std::string(c.reason).empty()) {
            EXPECT_EQ(t.text, "Feld\r\n") << c.what;
        }

        // LibreOffice reads the document alone and writes HTML into a
        // folder of its own, its profile in there too.
        const platform::ChildRun& office = runner.runs[0];
        // LibreOffice runs without a display and with its user profile under the scratch folder.
        EXPECT_TRUE(has(office.argv, "--headless")) << c.what;
        EXPECT_TRUE(has(office.argv, "-env:UserInstallation=file://{scratch}/profile")) << c.what;
        EXPECT_EQ(office.argv.back(), path) << c.what;
        // The only file LibreOffice may read is the document; its output goes to out/<stem>.html.
        EXPECT_EQ(office.access.reads, std::vector<std::string>{path}) << c.what;
        EXPECT_TRUE(office.access.scratch) << c.what;
        EXPECT_EQ(office.access.output_file, std::string("out/") + std::filesystem::path(c.file).stem().string() + ".html")
            << c.what;
        if (c.programs.size() < 2) continue;
        // pandoc reads LibreOffice's HTML, or the document itself in its place.
        const platform::ChildRun& pandoc = runner.runs[1];
        // With no HTML from LibreOffice, pandoc reads the document itself. Otherwise it gets the
        // HTML on standard input, with the alt text that only repeated the name removed.
        if (c.office.output.empty()) {
            EXPECT_EQ(pandoc.argv.back(), path) << c.what;
        } else {
            EXPECT_TRUE(has(pandoc.argv, "html")) << c.what;
            EXPECT_EQ(pandoc.input, "<p>Feld</p><img src=\"a.gif\" name=\"DrawObject1\">") << c.what;
            EXPECT_FALSE(has(pandoc.access.reads, path)) << c.what;
        }
    }
}

TEST(LibreOfficeHtml, AnObjectsNameIsNoDescription) {
    const struct {
        const char* html;
        const char* expected;
    } cases[] = {
        {"<img src=\"a.gif\" name=\"Image1\" alt=\"Image1\">", "<img src=\"a.gif\" name=\"Image1\">"},
        {"<IMG NAME='Grafik 1' ALT='Grafik 1' SRC=x.png/>", "<IMG NAME='Grafik 1' SRC=x.png/>"},
        {"<img name=Bild alt=Bild>", "<img name=Bild>"},
        // A real description stays, and so does everything that is no image.
        {"<img name=\"Image1\" alt=\"Ein Hund\">", "<img name=\"Image1\" alt=\"Ein Hund\">"},
        {"<imgx name=a alt=a><p name=a alt=a>", "<imgx name=a alt=a><p name=a alt=a>"},
        {"<img name=\"a\" alt=\"a\"", "<img name=\"a\" alt=\"a\""},
        {"Text <img alt=\"x\"> Text", "Text <img alt=\"x\"> Text"},
    };
    // alt is removed only inside an img tag and only when it equals the name. Tag and attribute
    // names match in any case and with any quoting; an unclosed tag is left as it is.
    for (const auto& c : cases) EXPECT_EQ(libreoffice_html_for_pandoc(c.html), c.expected) << c.html;
}

TEST(DocumentTexts, ConvertsOnceAndAgainOnlyWhenTheFileChanged) {
    test::TempDir dir;
    dir.write("brief.md", "# Brief\n");
    dir.write("notiz.txt", "# Brief\n");
    FakeChildRunner runner;
    int n = 0;
    runner.answer = [&](const platform::ChildRun&) { return FakeChildRunner::exited(0, "Fassung " + std::to_string(++n)); };
    DocumentConverter converter(runner);
    DocumentTexts texts(converter);

    // A .txt file needs no conversion, so no text is returned and nothing runs.
    EXPECT_EQ(texts.text_for(dir.file("notiz.txt")), nullptr);
    EXPECT_EQ(texts.conversions(), 0);

    // Each child run returns a numbered "Fassung", which shows whether a text is a new conversion
    // or one from the cache.
    const ConversionCache::Text first = texts.text_for(dir.file("brief.md"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "Fassung 1\r\n");
    // The transfer after "ja" finds the analysis's text, also by another spelling of the path.
    EXPECT_EQ(texts.text_for(dir.path + "/./brief.md")->text, "Fassung 1\r\n");
    EXPECT_EQ(texts.conversions(), 1);

    // Another size.
    dir.write("brief.md", "# Brief an Anna\n");
    EXPECT_EQ(texts.text_for(dir.file("brief.md"))->text, "Fassung 2\r\n");
    // The same size, changed later.
    dir.write("brief.md", "# Brief an Otto\n");
    const auto later = std::filesystem::last_write_time(dir.file("brief.md")) + std::chrono::seconds(2);
    std::filesystem::last_write_time(dir.file("brief.md"), later);
    EXPECT_EQ(texts.text_for(dir.file("brief.md"))->text, "Fassung 3\r\n");
    // The repeated call is served from the cache, leaving 3 conversions in all.
    EXPECT_EQ(texts.text_for(dir.file("brief.md"))->text, "Fassung 3\r\n");
    EXPECT_EQ(texts.conversions(), 3);
}

TEST(DocumentTexts, FailuresAreKeptButABrokenOffRunIsNot) {
    test::TempDir dir;
    dir.write("a.pdf", "%PDF-1.4\n");
    FakeChildRunner runner;
    runner.answer = [](const platform::ChildRun& r) {
        // When the caller's wait callback returns false, the run counts as broken off; otherwise
        // it times out.
        if (r.while_waiting && !r.while_waiting()) return FakeChildRunner::ended(ChildEnd::Stopped);
        return FakeChildRunner::ended(ChildEnd::TimedOut);
    };
    DocumentConverter converter(runner);
    DocumentTexts texts(converter);

    // A broken-off run still reports Impossible, but its result is not kept. The next call
    // converts again and keeps the time-out.
    EXPECT_EQ(texts.text_for(dir.file("a.pdf"), [] { return false; })->failure, ConversionFailure::Impossible);
    EXPECT_EQ(texts.text_for(dir.file("a.pdf"))->reason, "Umwandlung nicht möglich: pdftotext nach 60 s abgebrochen");
    EXPECT_EQ(texts.text_for(dir.file("a.pdf"))->failure, ConversionFailure::Impossible);
    // Once for the run broken off, once for the time-out; the last from the cache.
    EXPECT_EQ(texts.conversions(), 2);
}

TEST(ConversionCache, TheOldestGoFirstWhenTheTextsGrowTooLarge) {
    ConversionCache cache;
    // Each text is a third of the limit, so four of them overflow it and the oldest is dropped.
    const std::size_t piece = ConversionCache::kMostBytes / 3;
    std::vector<FileStamp> stamps;
    for (int i = 0; i < 4; ++i) {
        // A stamp holds path, size and write time; the four differ only in path.
        FileStamp s{"/doc" + std::to_string(i), 10, {}};
        auto t = std::make_shared<ConvertedText>();
        t->text.assign(piece, 'a');
        cache.keep(s, t);
        stamps.push_back(s);
    }
    EXPECT_EQ(cache.find(stamps[0]), nullptr);
    for (int i = 1; i < 4; ++i) EXPECT_NE(cache.find(stamps[i]), nullptr) << i;
    EXPECT_LE(cache.bytes(), ConversionCache::kMostBytes);

    // One path keeps one text.
    FileStamp changed = stamps[3];
    changed.size = 11;
    // Keeping a new stamp for an existing path replaces that path's text, so the entry count stays
    // at 3.
    cache.keep(changed, std::make_shared<ConvertedText>());
    EXPECT_EQ(cache.find(stamps[3]), nullptr);
    EXPECT_NE(cache.find(changed), nullptr);
    EXPECT_EQ(cache.entries(), 3u);
}

}  // namespace
}  // namespace kivro::transfer
