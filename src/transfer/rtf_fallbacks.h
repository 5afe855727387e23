// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step before pandoc (2.17) reads an RTF file, mending what its RTF reader
// gets wrong, so that the same RTF is read right by that one too:
//
// - Word writes a character beyond its code page as \uN followed by a
//   stand-in for older readers, mostly "?" (\u8222? for „). pandoc skips the
//   character after such a literal stand-in as well ("f\u252?r" reads "fü"),
//   but reads a stand-in written as a hex escape right ("f\u252\'3fr" reads
//   "für"). So each literal stand-in becomes its hex escape.
// - Each font names its character set (\fcharset238: Windows-1250) or code
//   page (\cpgN), and the bytes written as \'hh in that font are of that code
//   page; pandoc reads every \'hh as Windows-1252 whatever the font or the
//   document's \ansicpgN say ("Článek" arrives as "Èlánek"). So a \'hh of any
//   other code page becomes the \uN of its character. Symbol fonts keep
//   their bytes.
// - A style name holding an escape (Word's German "Aufz\'e4hlungszeichen")
//   breaks pandoc's reading of the style sheet, and the name up to the escape
//   lands before every paragraph ("AufzäA short list"). The escapes go from
//   the style sheet's names; pandoc shows no style name anyway.
#include <string>
#include <string_view>

namespace kivro::transfer {

// The RTF text mended as above; all else byte for byte as it was. Keeps
// count of \ucN (stand-ins per \u, 1 unless said otherwise) and of the font
// per group, and passes \binN data untouched. Doing it again changes nothing.
std::string rtf_for_pandoc(std::string_view rtf);

}  // namespace kivro::transfer
