// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does to a document's text around the converter: page
// furniture of PDFs, <noscript> of web pages, the code pages and style names
// of RTF, the characters' forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/document_converter.h"
#include "transfer/html_noscript.h"
#include "transfer/page_furniture.h"
#include "transfer/rtf_fallbacks.h"

namespace kivro::transfer {
namespace {

// pdftotext's output for pages of lines: each line ends in LF, each page in
// a form feed.
std::string pdftotext_pages(const std::vector<std::vector<std::string>>& pages) {
    std::string out;
    for (const auto& page : pages) {
        for (const std::string& line : page) out += line + "\n";
        out += "\f";
    }
    return out;
}

TEST(PageFurniture, RunningHeadsFeetAndPageNumbersGoTheTextStays) {
    std::vector<std::vector<std::string>> pages;
    for (int p = 1; p <= 6; ++p) {
        const std::string n = std::to_string(p), letter(1, static_cast<char>('A' + p));
        pages.push_back({"Bericht über Maße", "", "Text " + letter + " beginnt hier.", "Zweite Zeile " + letter + ".",
                         "Dritte Zeile.", "Vierte Zeile.", "Fünfte Zeile.", "Sechste Zeile.", "",
                         "Seite " + n + " von 6", "- " + n + " -"});
    }
    const std::string text = pdf_text_without_furniture(pdftotext_pages(pages));
    // The running head once, as the document's first line; page numbers never.
    EXPECT_EQ(text.find("Bericht über Maße"), 0u) << text;
    EXPECT_EQ(text.find("Bericht über Maße", 1), std::string::npos) << text;
    EXPECT_EQ(text.find("von 6"), std::string::npos) << text;
    EXPECT_EQ(text.find("- 3 -"), std::string::npos) << text;
    for (char letter = 'B'; letter <= 'G'; ++letter)
        EXPECT_NE(text.find(std::string("Text ") + letter + " beginnt hier.\nZweite Zeile"), std::string::npos) << text;
    EXPECT_EQ(text.find('\f'), std::string::npos);
}

TEST(PageFurniture, RealContentThatLooksLikeFurnitureStays) {
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> pages;
        std::vector<std::string> kept;
    } cases[] = {
        // Two pages are too few to tell a running head from a heading.
        {"two pages", {{"Kapitel", "Text eins."}, {"Kapitel", "Text zwei."}}, {"Kapitel\nText eins.", "Kapitel\nText zwei."}},
        // A line that repeats in the body, far from the page's edges.
        {"body",
         {{"a", "b", "c", "d", "e", "f", "Siehe oben.", "g", "h", "i", "j", "k", "l"},
          {"a2", "b2", "c2", "d2", "e2", "f2", "Siehe oben.", "g2", "h2", "i2", "j2", "k2", "l2"},
          {"a3", "b3", "c3", "d3", "e3", "f3", "Siehe oben.", "g3", "h3", "i3", "j3", "k3", "l3"}},
         {"f\nSiehe oben.", "f2\nSiehe oben.", "f3\nSiehe oben."}},
        // Numbers at the pages' ends that do not count along with the pages.
        {"table of numbers",
         {{"Tabelle", "Wert", "17"}, {"Tabelle 2", "Wert", "4"}, {"Tabelle 3", "Wert", "250"}},
         {"17", "4", "250"}},
        // A sign '#' at a page's end beside page numbers there.
        {"hash signs", {{"Text", "1"}, {"Mehr", "#"}, {"Noch", "3"}, {"Ende", "#"}}, {"Mehr\n#", "Ende\n#"}},
    };
    for (const auto& c : cases) {
        const std::string text = pdf_text_without_furniture(pdftotext_pages(c.pages));
        for (const std::string& line : c.kept) EXPECT_NE(text.find(line), std::string::npos) << c.name << ":\n" << text;
    }
}

TEST(PageFurniture, LeadersGoAndAParagraphGoesOnAcrossThePageBreak) {
    const std::string text = pdf_text_without_furniture(pdftotext_pages({
        {"Inhalt", "1 Einleitung . . . . . . . . . . 1", "2 Maße ........................ 12",
         "Er sagte .... nichts", "Der Satz geht"},
        {"weiter auf der nächsten Seite.", "Ende."},
        {"Neuer Absatz."},
    }));
    EXPECT_EQ(text,
              "Inhalt\n1 Einleitung 1\n2 Maße 12\nEr sagte .... nichts\nDer Satz geht\n"
              "weiter auf der nächsten Seite.\nEnde.\n\nNeuer Absatz.\n");
}

TEST(HtmlNoscript, TheElementGoesCommentsAndScriptsStay) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p>a</p><noscript><img src=\"p.gif\"></noscript><p>b</p>", "<p>a</p><p>b</p>"},
        {"x<NOSCRIPT class=\"j\">&lt;img src=\"x.png\"&gt;</NoScript >y", "xy"},
        {"<noscriptx>kept</noscriptx>", "<noscriptx>kept</noscriptx>"},
        {"<!-- <noscript> -->a", "<!-- <noscript> -->a"},
        {"<script>document.write('<noscript>')</script>b", "<script>document.write('<noscript>')</script>b"},
        {"a</noscript>b", "ab"},
        {"a<noscript>open to the end", "a"},
        {"a < b <", "a < b <"},
    };
    for (const auto& c : cases) EXPECT_EQ(html_without_noscript(c.in), c.out) << c.in;
}

TEST(RtfForPandoc, EachFontsCodePageAndStyleNamesWithoutEscapes) {
    const std::string fonts = "{\\fonttbl{\\f0\\fnil\\fcharset238 Calibri;}{\\f1\\fnil\\fcharset0 Calibri;}"
                              "{\\f2\\fcharset204 Arial;}{\\f3\\fcharset2 Symbol;}{\\f4\\cpg1253 Greek;}}";
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        // Windows-1250 in a font of character set 238, Windows-1252 in one of 0.
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0" + fonts + "\\f0\\'c8l\\'e1nek mo\\'f8e\\f1 \\'e4}",
         "{\\rtf1\\ansi\\ansicpg1252\\deff0" + fonts +
             "\\f0\\u268 \\'3fl\\u225 \\'3fnek mo\\u345 \\'3fe\\f1 \\'e4}"},
        // The default font, a font per group, \plain back to the default, \ucN stand-ins.
        {"{\\rtf1\\deff2" + fonts + "\\'cf{\\f1\\'cf}\\f1{\\plain\\uc2\\'cf}}",
         "{\\rtf1\\deff2" + fonts + "\\u1055 \\'3f{\\f1\\'cf}\\f1{\\plain\\uc2\\u1055 \\'3f\\'3f}}"},
        // The document's own code page, a \cpg, a symbol font's bytes as they are.
        {"{\\rtf1\\ansi\\ansicpg1251" + fonts + "\\f1\\'e0\\f4\\'e1\\f3\\'b7}",
         "{\\rtf1\\ansi\\ansicpg1251" + fonts + "\\f1\\u1072 \\'3f\\f4\\u945 \\'3f\\f3\\'b7}"},
        // Style names without their escapes; a \* destination stays.
        {"{\\stylesheet{\\*\\cs16 \\additive \\f0 Aufz\\'e4hlungs\\~zeichen\\u228?;}{\\s1 heading 1;}}\\pard A\\par",
         "{\\stylesheet{\\*\\cs16 \\additive \\f0 Aufzhlungszeichen;}{\\s1 heading 1;}}\\pard A\\par"},
        // What is left out there never joins a control word with what follows.
        {"{\\stylesheet\\bin\\~5 x\\b\\u228?1;}", "{\\stylesheet\\bin 5 x\\b 1;}"},
    };
    for (const auto& c : cases) {
        const std::string once = rtf_for_pandoc(c.in);
        EXPECT_EQ(once, c.out) << c.in;
        EXPECT_EQ(rtf_for_pandoc(once), once) << c.in;
    }
}

TEST(PlainTextForDevice, LettersArriveComposedAndInPlainForms) {
    EXPECT_EQ(plain_text_for_device("fu\xCC\x88r \xF0\x9D\x91\xA5 \xEF\xAC\x81nden\n"), "für x finden\r\n");
    // An accent alone at the end leaves no blank behind.
    EXPECT_EQ(plain_text_for_device("Ende \xCC\x88\n"), "Ende\r\n");
}

}  // namespace
}  // namespace kivro::transfer
