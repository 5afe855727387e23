// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step before pandoc reads an RTF file. Word writes a character beyond its
// code page as \uN followed by a stand-in for older readers, mostly "?"
// (\u8222? for „). The RTF reader of pandoc 2.17 skips the character after
// such a literal stand-in as well ("f\u252?r" reads "fü"), but reads a stand-in
// written as a hex escape right ("f\u252\'3fr" reads "für"). So each literal
// stand-in becomes its hex escape: the same RTF for every reader, read right
// by that one too.
#include <string>
#include <string_view>

namespace kivro::transfer {

// The RTF text with every literal stand-in character of a \uN written as
// \'hh; all else byte for byte as it was. Keeps count of \ucN (stand-ins per
// \u, 1 unless said otherwise) per group, and passes \binN data untouched.
std::string rtf_with_hex_fallbacks(std::string_view rtf);

}  // namespace kivro::transfer
