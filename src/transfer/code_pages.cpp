// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/code_pages.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace kivro::transfer {

namespace {

// The value iconv_open returns on failure. It is also stored in converters_ to mark a page that
// could not be opened.
const auto kNoConverter = reinterpret_cast<iconv_t>(-1);

// Two pages go by names of their own; every other is "CP" followed by its number, e.g. 932 gives
// "CP932".
std::string iconv_name(int code_page) {
    switch (code_page) {
        case 10000: return "MACINTOSH";
        case 1361: return "JOHAB";
        default: return "CP" + std::to_string(code_page);
    }
}

}  // namespace

int code_page_of_charset(int charset, int document_code_page) {
    switch (charset) {
        case 0:
        case 1: return document_code_page;
        // 0 makes converter() open nothing, so decode returns an empty string for these fonts.
        case 2: return 0;
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 254: return 437;
        case 255: return 850;
        default: return document_code_page;
    }
}

// Only converters that opened are closed; the failed entries hold -1, which is no handle.
CodePageDecoder::~CodePageDecoder() {
    for (const auto& [page, cd] : converters_)
        if (cd != kNoConverter) iconv_close(static_cast<iconv_t>(cd));
}

void* CodePageDecoder::converter(int code_page) {
    const auto it = converters_.find(code_page);
    if (it != converters_.end()) return it->second;
    // Failures are cached too, so an unknown page is tried only once, and pages of 0 or less never
    // reach iconv_open.
    const iconv_t cd = code_page > 0 ? iconv_open("UTF-32LE", iconv_name(code_page).c_str()) : kNoConverter;
    converters_.emplace(code_page, cd);
    return cd;
}

std::u32string CodePageDecoder::decode(int code_page, std::string_view bytes) {
    const auto cd = static_cast<iconv_t>(converter(code_page));
    if (cd == kNoConverter) return {};
    // Resets the shift state, which a cached converter could otherwise carry over from the
    // previous call.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::u32string out;
    // A copy, since iconv takes a non-const char** for its input.
    std::string in(bytes);
    char* from = in.data();
    std::size_t left = in.size();
    while (left > 0) {
        char buffer[256];
        char* to = buffer;
        std::size_t room = sizeof buffer;
        // The 256-byte buffer holds 64 UTF-32LE characters. When it fills, iconv fails with E2BIG
        // and the loop runs again with a fresh buffer.
        const std::size_t r = iconv(cd, &from, &left, &to, &room);
        for (const char* p = buffer; p + 4 <= to; p += 4) {
            const auto b = [&](int k) { return static_cast<char32_t>(static_cast<unsigned char>(p[k])); };
            // Four bytes, lowest first: 41 00 00 00 gives U+0041.
            out += b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
        }
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: the byte is no character here; go on after it.
            out += U'\uFFFD';
            ++from;
            --left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace kivro::transfer
