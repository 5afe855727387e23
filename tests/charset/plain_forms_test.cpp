// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/plain_forms.h"

#include <gtest/gtest.h>

#include "charset/cp1252.h"

namespace kivro::charset {
namespace {

TEST(PlainForms, EveryLetterReachesTheDeviceTableInAFormItHolds) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        // Letters and their accents apart, as pdfTeX and macOS write them.
        {"fu\xCC\x88r mo\xCC\x88" "chte A\xCC\x88nderungen", "für möchte Änderungen"},
        {"e\xCC\x81t\xC3\xA9", "été"},
        // Mathematical letters from equations, ligatures, circled and full-width signs.
        {"\xF0\x9D\x91\xA5 + \xF0\x9D\x91\xA6 = \xF0\x9D\x90\x80", "x + y = A"},
        {"\xEF\xAC\x81nden, \xEF\xAC\x82uss", "finden, fluss"},
        {"\xE2\x91\xA0 \xEF\xBC\xA1\xEF\xBD\x82", "1 Ab"},
        {"3\xE2\x81\x84" "4 und \xE2\x85\x97", "3/4 und 3/5"},
        // Letters of other Latin alphabets: without the accent the table lacks.
        {"\xC4\x8Cl\xC3\xA1nek mo\xC5\x99" "e", "Clánek more"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "Lódz"},
        // Accents left over and signs nobody sees go.
        {"q\xCC\x87 a\xE2\x80\x8D" "b\xEF\xB8\x8F", "q ab"},
        // What the table holds stays, compatibility forms and all.
        {"x\xC2\xB2 \xC2\xBD \xE2\x80\xA6 \xE2\x82\xAC \xC2\xB5 \xE2\x80\x94 \xE2\x86\x92 \xC2\xA0", "x² ½ … € µ — → \xC2\xA0"},
        {"Gr\xC3\xB6\xC3\x9F" "e\r\n\r\n", "Größe\r\n\r\n"},
        // No plain form at all: left for the table's '?'.
        {"\xE4\xB8\xAD \xCF\x80 \xE2\x9C\x93", "中 π ✓"},
    };
    for (const auto& c : cases) {
        const std::string once = in_plain_forms(c.in);
        EXPECT_EQ(once, c.out) << c.in;
        EXPECT_EQ(in_plain_forms(once), once) << c.in;
    }
}

TEST(PlainForms, QuestionMarksOnlyForSignsWithoutAnyPlainForm) {
    // What the device finally shows, through the same table as every text.
    const std::string shown = utf8_to_cp1252(in_plain_forms("Ma\xC3\x9F\xF0\x9D\x91\x8E \xE4\xB8\xAD"));
    EXPECT_EQ(shown, std::string("Ma\xDF" "a ?"));
}

}  // namespace
}  // namespace kivro::charset
