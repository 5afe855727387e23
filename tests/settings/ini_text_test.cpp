// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's text: values as Qt's INI files wrote them read the
// same, every value written reads back, and what is not INI text is found.
#include <gtest/gtest.h>

#include "settings/ini_text.h"

namespace kivro::settings {
namespace {

TEST(IniText, ValuesAsWrittenByEarlierVersionsReadTheSame) {
    const struct {
        const char* raw;
        const char* value;
    } cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"  0.55  ", "0.55"},
        {"\"  blanks at the ends  \"", "  blanks at the ends  "},
        {"\"/home/anna/Größe, Maße; Übersicht=neu\"", "/home/anna/Größe, Maße; Übersicht=neu"},
        {"/dev/kivro,odd", "/dev/kivro,odd"},  // hand-written, unquoted comma
        {"C:\\\\Daten \\\"neu\\\"", "C:\\Daten \"neu\""},
        {"tab\\there", "tab\there"},
        {"\\x41\\xe4", "A\xc3\xa4"},
        {"\\xd83d\\xde00", "\xf0\x9f\x98\x80"},  // beyond the first 65536 characters: two halves
        {"\\xd83dx", "\xef\xbf\xbd" "x"},  // a half alone is no character
        {"@@at", "@at"},
        {"/dev/ttyS1 ; a comment", "/dev/ttyS1"},
        {"\"a; \" ; comment", "a; "},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ini_value_from_text(c.raw), c.value) << c.raw;
}

TEST(IniText, EveryValueWrittenReadsBack) {
    for (const std::string value : {"", "true", "0.1", "/home/anna/Größe, Maße; Übersicht=neu", "  blanks  ",
                                    "back\\slash \"quoted\"", "@start", "line\nbreak\tand\x01control", "a;b=c,d",
                                    "\x01" "2ab\x7f" "f0"}) {  // hex digits after a control character
        const std::string text = format_ini({{"global", {{"startpath", value}}}});
        const IniText ini = parse_ini(text);
        ASSERT_EQ(ini.bad_line, 0) << text;
        ASSERT_EQ(ini.sections.size(), 1u);
        EXPECT_EQ(ini.sections[0].entries.at(0).value, value) << text;
    }
}

TEST(IniText, SectionsCommentsAndTheFirstLineThatIsNoSetting) {
    const IniText good = parse_ini("\xef\xbb\xbf; a comment\r\n# another\r\n\r\n[appear]\r\nleft=0.1\r\n[ports]\r\n"
                                   "COM5 = /dev/ttyUSB0\r\nCOM5=/dev/ttyUSB1\r\n");
    EXPECT_EQ(good.bad_line, 0);
    ASSERT_EQ(good.sections.size(), 2u);
    EXPECT_EQ(good.sections[1].name, "ports");
    ASSERT_EQ(good.sections[1].entries.size(), 1u);  // the later value wins
    EXPECT_EQ(good.sections[1].entries[0].value, "/dev/ttyUSB1");

    const struct {
        std::string text;
        int bad_line;
    } bad[] = {
        {"[global]\ncom_num=1\nno equals sign\n", 3},
        {"[global]\n=value\n", 2},
        {"[global\n", 1},
        {"[global] trailing\n", 1},
        {std::string("[global]\ncom_num=1\0\n", 20), 2},
        {std::string("[global]\ncom_num=\x01\n"), 2},
        {"[global]\nstartpath=\xff\xfe\n", 2},          // not UTF-8
        {"[global]\nstartpath=\xc3\n", 2},              // cut short
        {"[global]\nstartpath=\xed\xa0\x80\n", 2},      // a surrogate
    };
    for (const auto& c : bad) EXPECT_EQ(parse_ini(c.text).bad_line, c.bad_line) << c.text;
}

}  // namespace
}  // namespace kivro::settings
