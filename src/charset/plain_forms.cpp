// SPDX-License-Identifier: GPL-3.0-or-later
#include "charset/plain_forms.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>

#include "charset/cp1252.h"

// ICU rather than tables of our own: Qt already brings its library to every
// machine the program runs on, it follows the system's Unicode version, and
// its normalisation is exact where a table cut to our needs would have to
// reorder accents and compose Hangul by hand.

namespace kivro::charset {
namespace {

bool in_table(UChar32 c) { return c == '?' || cp1252_form(static_cast<char32_t>(c)).bytes[0] != '?'; }

// Accents and other marks that sit on the character before them, and format
// characters nobody sees (zero-width joiners, variation selectors).
bool goes_unseen(UChar32 c) {
    const auto type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
           u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

struct Letter {
    UChar32 c;
    char plain;
};

// Letters with a stroke or without a dot, which Unicode does not take apart,
// and slashes of fractions and units.
constexpr Letter kStrokes[] = {
    {0x0110, 'D'}, {0x0111, 'd'}, {0x0126, 'H'}, {0x0127, 'h'}, {0x0131, 'i'}, {0x0141, 'L'},
    {0x0142, 'l'}, {0x0166, 'T'}, {0x0167, 't'}, {0x0180, 'b'}, {0x01E4, 'G'}, {0x01E5, 'g'},
    {0x0237, 'j'}, {0x2044, '/'}, {0x2215, '/'},
};
static_assert(std::is_sorted(std::begin(kStrokes), std::end(kStrokes),
                             [](const Letter& a, const Letter& b) { return a.c < b.c; }));

char stroke_plain(UChar32 c) {
    const auto* it = std::lower_bound(std::begin(kStrokes), std::end(kStrokes), c,
                                      [](const Letter& l, UChar32 x) { return l.c < x; });
    return it != std::end(kStrokes) && it->c == c ? it->plain : '\0';
}

// The plain form of a character the table lacks, appended to `out`; false
// when it has none (out unchanged).
bool append_plain_form(UChar32 c, const icu::Normalizer2& nfkd, icu::UnicodeString& out) {
    if (const char p = stroke_plain(c)) {
        out.append(static_cast<UChar32>(p));
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString parts = nfkd.normalize(icu::UnicodeString(c), status);
    if (U_FAILURE(status)) return false;
    icu::UnicodeString plain;
    for (int32_t i = 0; i < parts.length();) {
        const UChar32 part = parts.char32At(i);
        i += U16_LENGTH(part);
        if (in_table(part)) plain.append(part);
        else if (const char p = stroke_plain(part)) plain.append(static_cast<UChar32>(p));
        else if (!goes_unseen(part)) return false;
    }
    if (plain.isEmpty()) return false;
    out.append(plain);
    return true;
}

// One line (or any piece that begins with a character of its own): a line
// end never composes with what follows it, so pieces give what the whole would.
std::string line_in_plain_forms(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::UnicodeString composed =
        nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))),
                       status);
    if (U_FAILURE(status)) return std::string(utf8);
    icu::UnicodeString plain;
    bool changed = false;
    for (int32_t i = 0; i < composed.length();) {
        const UChar32 c = composed.char32At(i);
        i += U16_LENGTH(c);
        if (in_table(c)) {
            plain.append(c);
            continue;
        }
        changed = true;
        if (goes_unseen(c)) continue;
        if (!append_plain_form(c, *nfkd, plain)) plain.append(c);
    }
    // Characters left without a mark between them may compose now (Hangul).
    const icu::UnicodeString& result = changed ? nfc->normalize(plain, status) : plain;
    if (U_FAILURE(status)) return std::string(utf8);
    std::string out;
    result.toUTF8String(out);
    return out;
}

}  // namespace

std::string in_plain_forms(std::string_view utf8) {
    // Line by line, so that a long document is never held three times over
    // in UTF-16 beside its UTF-8.
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t end = std::min(utf8.find('\n'), utf8.size() - 1) + 1;
        const std::string_view line = utf8.substr(0, end);
        if (std::all_of(line.begin(), line.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
            out.append(line);
        else
            out += line_in_plain_forms(line);
        utf8.remove_prefix(end);
    }
    return out;
}

}  // namespace kivro::charset
