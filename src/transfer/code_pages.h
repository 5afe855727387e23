// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The code pages of RTF fonts. Each font of an RTF file names its character
// set (\fcharsetN, Windows' numbers) or its code page (\cpgN); the bytes
// written as \'hh in that font are characters of that code page, not of the
// document's (\ansicpgN).
#include <map>
#include <string>
#include <string_view>

namespace kivro::transfer {

// The Windows code page of a font's character set: 0 and 1 (the document's
// own) give `document_code_page`, 2 (symbol fonts) gives 0: their bytes are
// no text of any code page.
int code_page_of_charset(int charset, int document_code_page);

// Turns bytes of Windows code pages into characters, with glibc's iconv,
// which knows the single-byte ones and those of two bytes (Japanese, Chinese,
// Korean) alike, so no tables of our own.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder();

    // The characters of `bytes` in `code_page`; a byte that is no character
    // there (or begins one the bytes cut short) becomes U+FFFD. Empty when the
    // code page is unknown here.
    std::u32string decode(int code_page, std::string_view bytes);

private:
    void* converter(int code_page);

    std::map<int, void*> converters_;  // iconv_t by code page; (iconv_t)-1 when unknown
};

}  // namespace kivro::transfer
