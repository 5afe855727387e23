// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A UTF-8 text in the forms the device's table holds. Documents come with
// letters and their accents apart (pdfTeX and macOS write "u" and a combining
// diaeresis), with mathematical letters from equations, ligatures, letters in
// circles; the table, which works character by character, would make each a
// '?'. Here the text is first composed (Unicode NFC); then each character the
// table lacks becomes its compatibility form without accents where every part
// of that is in the table ("𝑥" x, "ﬁ" fi, "Č" C, "²" stays, being in the
// table), accents left alone after composing and invisible format characters
// are dropped, and what has no plain form at all stays as it is for the
// table's '?'.
#include <string>
#include <string_view>

namespace kivro::charset {

// The text with its characters in the device table's forms as above; lines,
// ASCII and every character the table holds unchanged; an ill-formed part
// of the UTF-8 becomes U+FFFD. Doing it again changes nothing.
std::string in_plain_forms(std::string_view utf8);

}  // namespace kivro::charset
