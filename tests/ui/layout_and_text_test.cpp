// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout arithmetic, the option captions and the help text,
// without a window system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/help_text.h"
#include "ui/layout_math.h"
#include "ui/menu_captions.h"

namespace kivro::ui {
namespace {

// Finds the control's row in layout_table by name and lays out start with that row's four
// percentages for a window of w by h twips. An unknown name fails the test and gives back start
// unchanged.
TwipRect place(std::string_view name, double w, double h, TwipRect start = {}) {
    for (const auto& row : layout_table())
        if (row.control == name)
            return stretched_rect(start, row.left_pct, row.right_pct, row.top_pct, row.bottom_pct, w, h);
    ADD_FAILURE() << "no layout row " << name;
    return start;
}

// At 6900 by 7680 the file list's left 3450 is 50% and its width 3174 is 46% of 6900. Its top
// 415.8 and height 4158 are 6% and 60% of 6930, which is 7680 less 750. The font sizes equal
// 7680/800 and 6900/800.
TEST(Layout, DesignSizedWindowGivesTheKnownPlacesAndFonts) {
    const TwipRect file_list = place("AuswahlDatei", 6900, 7680);
    EXPECT_NEAR(file_list.left, 3450, 1e-3);
    EXPECT_NEAR(file_list.top, 415.8, 1e-3);
    EXPECT_NEAR(file_list.width, 3174, 1e-3);
    EXPECT_NEAR(file_list.height, 4158, 1e-3);
    EXPECT_DOUBLE_EQ(height_font_points(7680), 9.6);
    EXPECT_DOUBLE_EQ(width_font_points(6900), 8.625);
}

TEST(Layout, TableOrderAndColumns) {
    std::vector<std::string> order;
    for (const auto& row : layout_table()) order.emplace_back(row.control);
    EXPECT_EQ(order, (std::vector<std::string>{"BezeichLaufwerk", "AuswahlLaufwerk", "BezeichDatei", "AuswahlDatei",
                                               "BezeichOrdner", "AuswahlOrdner", "BezeichFilter", "FileFilterBox",
                                               "Beenden"}));
    // At 10000 by 10750 the layout height is 10750 less 750, so both axes span 10000 twips and
    // each expected value is its percentage times 100. The folder list sits at 2%, 19%, 45% and
    // 47%, the button at 83%, 70%, 13% and 5%.
    const TwipRect folders = place("AuswahlOrdner", 10000, 10750);
    EXPECT_NEAR(folders.left, 200, 1e-9);
    EXPECT_NEAR(folders.width, 4500, 1e-9);
    EXPECT_NEAR(folders.top, 1900, 1e-9);
    EXPECT_NEAR(folders.height, 4700, 1e-9);
    const TwipRect button = place("Beenden", 10000, 10750);
    EXPECT_NEAR(button.left, 8300, 1e-9);
    EXPECT_NEAR(button.top, 7000, 1e-9);
    EXPECT_NEAR(button.width, 1300, 1e-9);
    EXPECT_NEAR(button.height, 500, 1e-9);
}

TEST(Layout, DriveListKeepsItsHeightAtEverySize) {
    // The drive list's height stays at start's 330 while its top tracks 6% of the layout height.
    // At h 800 that is 0.06 × 50 = 3; at 20000 it is 0.06 × 19250 = 1155.
    const TwipRect start{1, 2, 3, 330};
    for (double h : {800.0, 7680.0, 20000.0}) {
        const TwipRect r = place("AuswahlLaufwerk", 9000, h, start);
        EXPECT_EQ(r.height, 330);
        EXPECT_NEAR(r.top, 0.06 * (h - 750), 1e-9);
    }
}

TEST(Layout, TooLowWindowKeepsEveryControlWhereItWas) {
    const TwipRect start{11, 22, 33, 44};
    // Heights below 760 give a layout height below 10 (759.9 gives 9.9). Every row then returns
    // start as it was, whatever its percentages.
    for (double h : {0.0, 700.0, 759.9}) {
        for (const auto& row : layout_table()) {
            const TwipRect r = stretched_rect(start, row.left_pct, row.right_pct, row.top_pct, row.bottom_pct, 6900, h);
            EXPECT_EQ(r.left, 11);
            EXPECT_EQ(r.top, 22);
            EXPECT_EQ(r.width, 33);
            EXPECT_EQ(r.height, 44);
        }
    }
    // At 760 the layout height is 10: laid out.
    EXPECT_NEAR(place("Beenden", 6900, 760, start).top, 7, 1e-9);
}

TEST(Layout, ZeroPercentagesLeaveTheirPropertyAlone) {
    // A zero percentage leaves that value at start's, even at the design size.
    const TwipRect r = stretched_rect({5, 6, 7, 8}, 0, 0, 0, 0, 6900, 7680);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.width, 7);
    EXPECT_EQ(r.height, 8);
}

TEST(HelpWindow, TextBoxFollowsTheWindow) {
    // The text box is the window less 300 twips in width and 1000 in height, so 6000 by 4000 gives
    // 5700 by 3000. At 200 by 900 both would go negative, and they come out as 0.
    const TwipSize box = help_text_size(6000, 4000);
    EXPECT_EQ(box.width, 5700);
    EXPECT_EQ(box.height, 3000);
    const TwipSize tiny = help_text_size(200, 900);
    EXPECT_EQ(tiny.width, 0);
    EXPECT_EQ(tiny.height, 0);
}

// The captions are compared byte for byte, padding included. port_entry_caption takes a zero-based
// index and shows that index plus one. Only the one-digit names 1 to 9 carry the & before their
// digit.
TEST(MenuCaptions, ShowTheValueInForce) {
    EXPECT_EQ(port_menu_caption(true, 3), "&Schnittstelle        (COM 3)");
    EXPECT_EQ(port_menu_caption(true, 16), "&Schnittstelle        (COM 16)");
    EXPECT_EQ(port_menu_caption(false, 3), "&Schnittstelle              (     ) ");
    EXPECT_EQ(handshake_menu_caption(false), "&Handshake         (Hardw.)");
    EXPECT_EQ(handshake_menu_caption(true), "&Handshake          (Softw.)");
    EXPECT_EQ(table_menu_caption(settings::CharTable::Ascii), "&Zeichentabelle      (ASCII)");
    EXPECT_EQ(table_menu_caption(settings::CharTable::Ansi), "&Zeichentabelle       (ANSI)");
    EXPECT_EQ(table_menu_caption(settings::CharTable::Utf8), "&Zeichentabelle      (UTF-8)");
    EXPECT_EQ(mode_menu_caption(false), "&Modus                     (Text)");
    EXPECT_EQ(mode_menu_caption(true), "&Modus                    (Binär)");
    EXPECT_EQ(port_entry_caption(0), "COM&1");
    EXPECT_EQ(port_entry_caption(8), "COM&9");
    EXPECT_EQ(port_entry_caption(9), "COM10");
    EXPECT_EQ(port_entry_caption(15), "COM16");
}

// Splits at each CR LF and leaves the pair out of every line, while a bare LF stays inside its
// line. Text after the final CR LF fails the test, and an empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t crlf; (crlf = text.find("\r\n", start)) != std::string::npos; start = crlf + 2)
        lines.push_back(text.substr(start, crlf - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

TEST(HelpText, HeaderHeadingsAndBlankLinesInOrder) {
    const std::string& text = help_text();
    // Compares the first LF with the first CR LF. Text with no LF fails, since npos plus one wraps
    // to 0.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends in CR LF";
    const auto lines = lines_of(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "KivroLink- Version 0.2a,  Stand 09.05.2002");
    EXPECT_EQ(lines[1], "");

    // Each heading starts a line; a heading on its own line is followed by
    // its paragraph; every section ends with a blank line.
    struct Heading {
        std::string text;
        bool own_line;
    };
    // With own_line true the line must equal text and the paragraph takes the next line. With
    // false, text is only the line's start and the paragraph follows on the same line.
    const std::vector<Heading> headings = {
        {"1. Anschliessen:", true},
        {"2. Einstellungen:", true},
        {"2.1. Schnittstelle: ", false},
        {"2.2. Handshake: ", false},
        {"2.3. Zeichentabelle: ", false},
        {"2.4. Modus: ", false},
        {"2.5. Dokumente umwandeln: ", false},
        {"2.6. Verzeichnis festlegen: ", false},
        {"3. Dateien vom PC zu kivro übertragen: Befehl 'k' (kopieren) bzw. 's' (speichern).", true},
        {"3.1. Verbindung herstellen, Verzeichnis und Datei wählen: ", true},
        {"3.2. Datei kopieren oder speichern: ", true},
        {"3.3. mehrere Dateien auswählen: ", true},
        {"3.4. Reduzieren der Dateien durch Auswahl: ", true},
        {"3.5. kivro-Dateien am PC: ", true},
        {"3.6. schneller Wechsel des Laufwerkes am PC:", true},
        {"4. Dateien von kivro zum PC übertragen: Befehl 'ü' (übertragen).", true},
    };
    // i walks the lines. An own-line heading uses heading, paragraph and blank, so i grows by 3;
    // an inline heading uses heading and blank, so i grows by 2.
    std::size_t i = 2;
    for (const auto& h : headings) {
        SCOPED_TRACE(h.text);
        ASSERT_LT(i, lines.size());
        if (h.own_line) {
            EXPECT_EQ(lines[i], h.text);
        } else {
            EXPECT_EQ(lines[i].rfind(h.text, 0), 0u);
            EXPECT_GT(lines[i].size(), h.text.size() + 40) << "the paragraph continues on the heading's line";
        }
        // Section 3 has no paragraph; section 4 has one after a blank line.
        if (h.text.rfind("3. ", 0) == 0) {
            EXPECT_EQ(lines[i + 1], "");
            i += 2;
            continue;
        }
        if (h.text.rfind("4. ", 0) == 0) {
            EXPECT_EQ(lines[i + 1], "");
            EXPECT_GT(lines[i + 2].size(), 40u);
            EXPECT_EQ(lines[i + 3], "");
            i += 4;
            continue;
        }
        std::size_t next = i + 1;
        if (h.own_line) {
            EXPECT_GT(lines[next].size(), 40u) << "paragraph on the next line";
            ++next;
        }
        EXPECT_EQ(lines[next], "") << "blank line after the section";
        i = next + 1;
    }
    // No lines may follow the last section's blank line.
    EXPECT_EQ(i, lines.size());
}

// The character table's paragraph names the three choices as the menu does.
TEST(HelpText, CharacterTableParagraphNamesTheThreeChoices) {
    const auto lines = lines_of(help_text());
    // Takes the first line that starts with the 2.3 heading. Its paragraph sits on that same line,
    // so the choices are searched there.
    const auto table = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("2.3. Zeichentabelle: ", 0) == 0; });
    ASSERT_NE(table, lines.end());
    for (const char* choice : {"ASCII", "ANSI", "UTF-8 (Linux)"})
        EXPECT_NE(table->find(choice), std::string::npos) << choice;
}

}  // namespace
}  // namespace kivro::ui
