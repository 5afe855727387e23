// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/cp1252.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "charset/utf8.h"

namespace kivro::charset {
namespace {

// Unicode code points of the Windows-1252 codes 0x80 to 0x9F. The unassigned
// codes keep the C1 control of their own value.
constexpr std::array<char32_t, 32> kSpecials = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

constexpr char kUnknown = '?';

char32_t code_point_of(std::uint8_t code) {
    if (code >= 0x80 && code < 0xA0) return kSpecials[code - 0x80];
    return code;
}

struct SpecialCode {
    char32_t cp;
    std::uint8_t code;
};

// The specials by code point, for the way back.
constexpr auto kSpecialsByCodePoint = [] {
    std::array<SpecialCode, kSpecials.size()> table{};
    for (std::size_t i = 0; i < kSpecials.size(); ++i) {
        table[i] = {kSpecials[i], static_cast<std::uint8_t>(0x80 + i)};
    }
    std::sort(table.begin(), table.end(), [](SpecialCode a, SpecialCode b) { return a.cp < b.cp; });
    return table;
}();

// The code of a character in the code page, or -1 when it has none.
int cp1252_code(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    const auto* it = std::lower_bound(kSpecialsByCodePoint.begin(), kSpecialsByCodePoint.end(), cp,
                                      [](SpecialCode s, char32_t c) { return s.cp < c; });
    return it != kSpecialsByCodePoint.end() && it->cp == cp ? it->code : -1;
}

struct Approximation {
    char32_t cp;
    std::string_view text;
};

// Plain forms of typographic signs the code page lacks, ordered by code point.
// Every one is a three-byte character in UTF-8 and has at most three bytes here.
constexpr Approximation kApproximations[] = {
    {0x2002, " "},   {0x2003, " "},  {0x2004, " "},   {0x2005, " "}, {0x2006, " "},  // en to six-per-em space
    {0x2007, " "},   {0x2008, " "},  {0x2009, " "},   {0x200A, " "},                 // figure to hair space
    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"},   {0x2015, "-"},                 // hyphens, figure dash, bar
    {0x201B, "'"},   {0x201F, "\""},                                                 // reversed quotes
    {0x2024, "."},   {0x2025, ".."},                                                 // one and two dot leaders
    {0x202F, " "},                                                                   // narrow no-break space
    {0x2032, "'"},   {0x2033, "\""},                                                 // prime, double prime
    {0x205F, " "},                                                                   // medium mathematical space
    {0x2190, "<-"},  {0x2192, "->"}, {0x2194, "<->"},                                // arrows
    {0x21D0, "<="},  {0x21D2, "=>"}, {0x21D4, "<=>"},                                // double arrows
    {0x2212, "-"},                                                                   // minus sign
    {0x22EF, "..."},                                                                 // midline ellipsis
};
static_assert(std::is_sorted(std::begin(kApproximations), std::end(kApproximations),
                             [](const Approximation& a, const Approximation& b) { return a.cp < b.cp; }));

}  // namespace

std::string utf8_to_cp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* data = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0, n = utf8.size(); i < n;) {
        const Utf8Char c = read_utf8(data + i, n - i);
        i += static_cast<std::size_t>(c.length);
        const int code = c.status == Utf8Char::Status::Ok ? cp1252_code(c.cp) : -1;
        out += code >= 0 ? static_cast<char>(code) : kUnknown;
    }
    return out;
}

Cp1252Form cp1252_form(char32_t cp) {
    if (const int code = cp1252_code(cp); code >= 0) return {{static_cast<std::uint8_t>(code)}, 1};
    const auto* it = std::lower_bound(std::begin(kApproximations), std::end(kApproximations), cp,
                                      [](const Approximation& a, char32_t c) { return a.cp < c; });
    if (it == std::end(kApproximations) || it->cp != cp) return {{static_cast<std::uint8_t>(kUnknown)}, 1};
    Cp1252Form form;
    for (char ch : it->text) form.bytes[form.size++] = static_cast<std::uint8_t>(ch);
    return form;
}

std::string cp1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) append_utf8(out, code_point_of(static_cast<std::uint8_t>(c)));
    return out;
}

std::uint8_t cp1252_to_lower(std::uint8_t code) {
    if (code >= 'A' && code <= 'Z') return code + 0x20;
    if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return code + 0x20;
    switch (code) {
        case 0x8A:  // Š
        case 0x8C:  // Œ
        case 0x8E:  // Ž
            return code + 0x10;
        case 0x9F:  // Ÿ
            return 0xFF;
        default: return code;
    }
}

std::string cp1252_lower(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(cp1252_to_lower(static_cast<std::uint8_t>(c)));
    return out;
}

bool is_letter(std::uint8_t code) {
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) return true;
    switch (code) {
        case 0xE4:  // ä
        case 0xC4:  // Ä
        case 0xF6:  // ö
        case 0xD6:  // Ö
        case 0xFC:  // ü
        case 0xDC:  // Ü
        case 0xDF:  // ß
        case 0xE5:  // å
        case 0xC5:  // Å
        case 0xE9:  // é
        case 0xC9:  // É
        case 0xF8:  // ø
        case 0xD8:  // Ø
        case 0xE6:  // æ
        case 0xC6:  // Æ
            return true;
        default: return false;
    }
}

}  // namespace kivro::charset
