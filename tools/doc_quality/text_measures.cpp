// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_measures.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <vector>

#include "charset/cp1252.h"
#include "charset/utf8.h"

namespace kivro::tools {

namespace {

// Splits on '\n' and drops one '\r' before it; "a\n\nb" gives "a", "", "b", and a final line end
// adds no empty last line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (eol == std::string_view::npos) break;
        text.remove_prefix(eol + 1);
    }
    return lines;
}

// Only spaces and tabs are trimmed.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Words compared without case and accents: "Für", "fur" and "FÜR" are one.
std::map<std::string, long> words_of(std::string_view utf8) {
    // NFKD splits an accented letter into its base and a combining mark, which the loop skips, and
    // foldCase removes case, so "Für" and "FÜR" both count as "fur".
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::UnicodeString text =
        nfkd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))),
                        status);
    std::map<std::string, long> words;
    icu::UnicodeString word;
    const auto flush = [&] {
        if (word.isEmpty()) return;
        std::string key;
        word.foldCase().toUTF8String(key);
        ++words[key];
        word.remove();
    };
    // char32At and U16_LENGTH step over surrogate pairs, so characters outside the basic plane are
    // read whole.
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        // Any other character ends the word: "Seite-12" gives "seite" and "12".
        if (u_isalnum(c)) word.append(c);
        else flush();
    }
    flush();
    return words;
}

// True only when s is not empty and every character is one of signs.
bool only(std::string_view s, std::string_view signs) { return !s.empty() && s.find_first_not_of(signs) == std::string_view::npos; }

// Up to four digits, or up to six Roman letters all of one case: "2024" and "xviii" count, "12345"
// does not.
bool is_bare_number(std::string_view s) {
    return (only(s, "0123456789") && s.size() <= 4) || ((only(s, "ivxlcdm") || only(s, "IVXLCDM")) && s.size() <= 6);
}

bool is_page_number(std::string_view s) {
    // "- 12 -" counts: longer than four, framed by '-', and the trimmed inside is digits; "-12-"
    // is too short and falls through.
    if (s.size() > 4 && s.front() == '-' && s.back() == '-') return only(trimmed(s.substr(1, s.size() - 2)), "0123456789");
    for (std::string_view word : {"Page ", "page ", "Seite ", "PAGE "})
        if (s.substr(0, word.size()) == word) {
            // "Page 3 of 48" counts: the rest starts with a digit and is under 16 characters.
            const std::string_view rest = s.substr(word.size());
            return !rest.empty() && rest[0] >= '0' && rest[0] <= '9' && rest.size() < 16;
        }
    return false;
}

bool is_grid(std::string_view s) {
    // A line framed by '|' is a table row whatever it holds; otherwise only +-=:| and spaces are
    // allowed, with at least three '-' or '=', as "+----+" has four.
    if (s.size() >= 2 && s.front() == '|' && s.back() == '|') return true;
    if (!only(s, "+-=:| ")) return false;
    long rules = 0;
    for (char c : s) rules += c == '-' || c == '=';
    return rules >= 3;
}

// A tag of a web page as text ("<img src=...>"); markup that a document
// shows on purpose, such as the XML of a manual's examples, has other names.
bool has_markup(std::string_view s) {
    static constexpr std::string_view kTags[] = {"img", "iframe", "div", "span", "a", "p", "br", "script",
                                                 "style", "link", "meta", "noscript", "table", "td", "tr"};
    // At each '<', an optional '/', then ASCII letters that must be followed by a space, '>' or
    // '/': "<p>" and "</span>" count, while a name at the very end of the line does not.
    for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1)) {
        std::size_t name = at + 1;
        if (name < s.size() && s[name] == '/') ++name;
        std::size_t end = name;
        while (end < s.size() && ((s[end] >= 'a' && s[end] <= 'z') || (s[end] >= 'A' && s[end] <= 'Z'))) ++end;
        if (end == name || end >= s.size() || (s[end] != ' ' && s[end] != '>' && s[end] != '/')) continue;
        std::string lower(s.substr(name, end - name));
        // OR-ing 0x20 lowers the case of the ASCII letters the scan above allowed.
        for (char& c : lower) c = static_cast<char>(c | 0x20);
        for (std::string_view tag : kTags)
            if (lower == tag) return true;
    }
    return false;
}

}  // namespace

// Each UTF-8 character, '?' when it cannot be read, goes through its cp1252 form and the whole is
// turned back into UTF-8.
std::string device_view(std::string_view utf8) {
    std::string cp;
    const auto* data = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        const charset::Utf8Char c = charset::read_utf8(data + i, utf8.size() - i);
        i += static_cast<std::size_t>(c.length);
        const charset::Cp1252Form form = charset::cp1252_form(c.status == charset::Utf8Char::Status::Ok ? c.cp : U'?');
        cp.append(reinterpret_cast<const char*>(form.bytes.data()), form.size);
    }
    return charset::cp1252_to_utf8(cp);
}

Measures measure(std::string_view text, std::string_view reference) {
    Measures m;
    // Only the converted text goes through device_view; the reference's words are counted as they
    // are.
    const std::string shown = device_view(text);
    const std::map<std::string, long> ours = words_of(shown);
    for (const auto& [word, count] : words_of(reference)) {
        m.reference_words += count;
        ++m.reference_kinds;
        const auto it = ours.find(word);
        if (it == ours.end()) continue;
        // A word found five times in the reference and three times in the text adds 3; found seven
        // times in the text, it adds 5.
        m.arrived_words += std::min(count, it->second);
        ++m.arrived_kinds;
    }
    long questions_before = 0, questions_after = 0;
    for (char c : text) questions_before += c == '?';
    for (char c : shown) questions_after += c == '?';
    // Each '?' device_view added counts as a lost sign.
    m.lost_signs = questions_after - questions_before;

    std::map<std::string_view, long> seen;
    std::vector<std::string_view> lines;
    for (const std::string_view raw : lines_of(shown)) {
        std::string_view line = trimmed(raw);
        // A leading "- " bullet is removed before the line is classified.
        if (line.substr(0, 2) == "- ") line = trimmed(line.substr(2));
        lines.push_back(line);
    }
    // A bare number among numbers is a table's or a contents' column; alone
    // between lines of text it is a page's number.
    const auto number_near = [&](std::size_t k, int step) {
        for (std::size_t j = k + step; j < lines.size(); j += step)
            if (!lines[j].empty()) return is_bare_number(lines[j]);
        return false;
    };
    // Every line counts in lines, empty ones included.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ++m.lines;
        const std::string_view line = lines[k];
        if (line.empty()) continue;
        if (is_bare_number(line)) {
            if (!number_near(k, 1) && !number_near(k, -1)) ++m.page_numbers;
            continue;
        }
        // The first matching kind wins; a line of 12 characters or more counts as repeated from
        // its fourth time on, and only when no earlier kind took it.
        if (is_grid(line)) ++m.grid;
        else if (line == "[]") ++m.empty_image;
        else if (line.find(". . . .") != std::string_view::npos || line.find("....") != std::string_view::npos) ++m.leaders;
        else if (is_page_number(line)) ++m.page_numbers;
        else if (has_markup(line)) ++m.markup;
        else if (line.size() >= 12 && ++seen[line] > 3) ++m.repeated;
    }
    return m;
}

}  // namespace kivro::tools
