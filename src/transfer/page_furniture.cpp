// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/page_furniture.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kivro::transfer {

namespace {

// Lines at a page's top and at its bottom where furniture stands: a running
// head, the page number and a printer's slug may each take one.
constexpr std::size_t kBand = 5;
// Pages a line must come again on to count as furniture.
constexpr std::size_t kLeastPages = 3;

using Lines = std::vector<std::string_view>;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<Lines> pages_of(std::string_view text) {
    std::vector<Lines> pages;
    while (!text.empty()) {
        const std::size_t end = text.find('\f');
        std::string_view page = text.substr(0, end);
        Lines lines;
        while (!page.empty()) {
            const std::size_t eol = page.find('\n');
            lines.push_back(page.substr(0, eol));
            if (eol == std::string_view::npos) break;
            page.remove_prefix(eol + 1);
        }
        pages.push_back(std::move(lines));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return pages;
}

// The value of a Roman numeral written the usual way (i to mmmcmxcix, in one
// case), 0 for anything else.
int roman_value(std::string_view s) {
    if (s.empty() || s.size() > 15) return 0;
    const bool lower = s[0] >= 'a';
    const auto digit = [&](char c) {
        switch (lower ? c : static_cast<char>(c + 32)) {
            case 'i': return 1;
            case 'v': return 5;
            case 'x': return 10;
            case 'l': return 50;
            case 'c': return 100;
            case 'd': return 500;
            case 'm': return 1000;
            default: return 0;
        }
    };
    int value = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((s[i] >= 'a') != lower) return 0;
        const int d = digit(s[i]);
        if (d == 0) return 0;
        value += (i + 1 < s.size() && digit(s[i + 1]) > d) ? -d : d;
    }
    if (value <= 0 || value >= 4000) return 0;
    // Written back the usual way, it must read the same.
    static constexpr std::pair<int, const char*> kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                             {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                             {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                             {1, "i"}};
    std::string usual;
    for (int rest = value; const auto& [v, text] : kParts)
        for (; rest >= v; rest -= v) usual += text;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s.size() != usual.size() || (lower ? s[i] : s[i] + 32) != usual[i]) return 0;
    return value;
}

// A line with its numbers taken out: the same running foot on every page
// has the same key, whatever its page number.
struct Shape {
    std::string key;
    std::vector<std::int64_t> numbers;
};

Shape shape_of(std::string_view line) {
    Shape shape;
    if (const int roman = roman_value(line)) {
        shape.key.assign(1, '#');
        shape.numbers.push_back(roman);
        return shape;
    }
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (is_digit(c)) {
            std::int64_t value = 0;
            for (; i < line.size() && is_digit(line[i]); ++i)
                if (value < 1'000'000'000) value = value * 10 + (line[i] - '0');
            shape.key.push_back('#');
            shape.numbers.push_back(value);
        } else if (is_blank(c)) {
            while (i < line.size() && is_blank(line[i])) ++i;
            shape.key.push_back(' ');
        } else {
            // A '#' of the text itself must not read as a number's place.
            if (c == '#' || c == '\\') shape.key.push_back('\\');
            shape.key.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
            ++i;
        }
    }
    return shape;
}

struct Place {
    std::size_t page;
    std::size_t line;
};

struct Occurrence {
    Place place;
    std::vector<std::int64_t> numbers;
};

// The places of the lines that are furniture.
std::set<std::pair<std::size_t, std::size_t>> furniture_of(const std::vector<Lines>& pages) {
    std::map<std::string, std::vector<Occurrence>> by_key;
    // Lines of the body by key, where each stands first.
    std::map<std::string, std::pair<std::size_t, std::size_t>> in_body;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::size_t> filled;
        for (std::size_t l = 0; l < pages[p].size(); ++l)
            if (!trimmed(pages[p][l]).empty()) filled.push_back(l);
        for (std::size_t k = 0; k < filled.size(); ++k) {
            Shape shape = shape_of(trimmed(pages[p][filled[k]]));
            if (k >= kBand && k + kBand < filled.size()) in_body.try_emplace(std::move(shape.key), p, filled[k]);
            else by_key[std::move(shape.key)].push_back({{p, filled[k]}, std::move(shape.numbers)});
        }
    }
    std::set<std::pair<std::size_t, std::size_t>> furniture;
    for (const auto& [key, found] : by_key) {
        std::set<std::size_t> on_pages;
        for (const Occurrence& o : found) on_pages.insert(o.place.page);
        if (on_pages.size() < kLeastPages) continue;
        bool same_numbers = true;
        for (const Occurrence& o : found) same_numbers = same_numbers && o.numbers == found.front().numbers;
        if (same_numbers) {
            // A running head: the first may be the heading it repeats, unless
            // the body had it before.
            const auto body = in_body.find(key);
            const bool said_before =
                body != in_body.end() && body->second < std::pair(found.front().place.page, found.front().place.line);
            for (std::size_t k = said_before ? 0 : 1; k < found.size(); ++k)
                furniture.insert({found[k].place.page, found[k].place.line});
            continue;
        }
        // A number that counts along with the pages, on at least as many pages.
        const std::size_t positions = found.front().numbers.size();
        for (std::size_t n = 0; n < positions; ++n) {
            std::map<std::int64_t, std::size_t> offsets;
            for (const Occurrence& o : found) ++offsets[o.numbers[n] - static_cast<std::int64_t>(o.place.page)];
            for (const Occurrence& o : found)
                if (offsets[o.numbers[n] - static_cast<std::int64_t>(o.place.page)] >= kLeastPages)
                    furniture.insert({o.place.page, o.place.line});
        }
    }
    return furniture;
}

// Where a run of leader dots (". . . ." or "....") begins at `at`: its end,
// or `at` when there is none.
std::size_t leader_end(std::string_view s, std::size_t at) {
    std::size_t dots = 0, i = at, end = at;
    while (i < s.size()) {
        if (s[i] == '.') {
            ++dots;
            end = ++i;
        } else if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == '.') {
            ++i;
        } else if (s.compare(i, 3, "\xE2\x80\xA6") == 0) {  // …
            dots += 3;
            end = i += 3;
        } else {
            break;
        }
    }
    return dots >= 4 ? end : at;
}

// A page number, or nothing, to the end of the line.
bool only_page_number_after(std::string_view rest) {
    rest = trimmed(rest);
    if (rest.empty()) return true;
    bool digits = true;
    for (char c : rest) digits = digits && is_digit(c);
    return digits || roman_value(rest) > 0;
}

// The line without the leader dots between a heading and its page number.
std::string without_leaders(std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t end = (line[i] == '.' || line[i] == '\xE2') ? leader_end(line, i) : i;
        if (end > i && (end - i >= 8 || only_page_number_after(line.substr(end)))) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            if (!out.empty()) out += ' ';
            i = end;
            while (i < line.size() && is_blank(line[i])) ++i;
            continue;
        }
        out += line[i++];
    }
    while (!out.empty() && is_blank(out.back())) out.pop_back();
    return out;
}

bool begins_lower_case(std::string_view s) {
    if (s.empty()) return false;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c >= 'a' && c <= 'z') return true;
    // ß and the small letters of Latin-1 (à to ÿ) in UTF-8.
    return c == 0xC3 && s.size() > 1 && static_cast<unsigned char>(s[1]) >= 0x9F &&
           static_cast<unsigned char>(s[1]) != 0xB7;
}

bool ends_sentence(std::string_view s) {
    s = trimmed(s);
    return s.empty() || s.back() == '.' || s.back() == '!' || s.back() == '?' || s.back() == ':';
}

}  // namespace

std::string pdf_text_without_furniture(std::string_view text) {
    const std::vector<Lines> pages = pages_of(text);
    const auto furniture = furniture_of(pages);
    std::string out;
    out.reserve(text.size());
    std::string last_line;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> kept;
        for (std::size_t l = 0; l < pages[p].size(); ++l) {
            if (furniture.count({p, l})) continue;
            std::string line = without_leaders(pages[p][l]);
            if (!line.empty() || (!kept.empty() && !kept.back().empty())) kept.push_back(std::move(line));
        }
        while (!kept.empty() && kept.back().empty()) kept.pop_back();
        if (kept.empty()) continue;
        if (!out.empty()) {
            const bool goes_on = !ends_sentence(last_line) && begins_lower_case(trimmed(kept.front()));
            out += goes_on ? "\n" : "\n\n";
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (k > 0) out += '\n';
            out += kept[k];
        }
        last_line = kept.back();
    }
    if (!out.empty()) out += '\n';
    return out;
}

}  // namespace kivro::transfer
