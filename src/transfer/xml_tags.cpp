// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/xml_tags.h"

#include <cstdint>

#include "charset/utf8.h"

namespace kivro::transfer {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The part after the last colon, or the whole name when it has none: "a:b:c" gives "c". The result
// points into `name`, so it lives only as long as the text it was cut from.
std::string_view local_name(std::string_view name) {
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A character reference's code point ("#252", "#xFC"), or 0.
std::uint32_t code_point(std::string_view ref) {
    // A reference needs '#' and at least one more character; "#x" passes here but is refused below
    // because it has no digits.
    if (ref.size() < 2 || ref[0] != '#') return 0;
    const bool hex = ref[1] == 'x' || ref[1] == 'X';
    const std::string_view digits = ref.substr(hex ? 2 : 1);
    // At most eight digits keep `c` within 32 bits before the range test: eight hex digits reach
    // at most FFFFFFFF, eight decimal ones at most 99999999.
    if (digits.empty() || digits.size() > 8) return 0;
    std::uint32_t c = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0) return 0;
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    // 0 doubles as the failure value, so "&#0;", surrogates and values above U+10FFFF are all
    // refused; "#xFC" and "#252" both give 0xFC.
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? c : 0;
}

std::string with_references_read(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        const auto semicolon = value[i] == '&' ? value.find(';', i) : std::string_view::npos;
        // The ';' may be at most ten places after the '&'. "&#x10FFFF;" is nine, the longest
        // numeric form that passes; a ';' further on is not taken as the end of a reference.
        if (semicolon != std::string_view::npos && semicolon - i <= 10) {
            const std::string_view ref = value.substr(i + 1, semicolon - i - 1);
            const std::pair<std::string_view, char> named[] = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            bool read = false;
            for (const auto& [n, c] : named)
                if (ref == n) {
                    out += c;
                    read = true;
                }
            if (!read) {
                if (const std::uint32_t c = code_point(ref); c != 0) {
                    charset::append_utf8(out, c);
                    read = true;
                }
            }
            if (read) {
                i = semicolon + 1;
                continue;
            }
        }
        // Any '&' that does not begin a readable reference, such as "&nbsp;", is kept as it
        // stands, and the rest is copied byte by byte.
        out += value[i++];
    }
    return out;
}

// The tag between its "<" and its ">".
XmlTag read_tag(std::string_view text) {
    XmlTag tag;
    std::size_t i = 0;
    while (i < text.size() && !is_space(text[i]) && text[i] != '/') ++i;
    tag.name = local_name(text.substr(0, i));
    while (i < text.size()) {
        while (i < text.size() && (is_space(text[i]) || text[i] == '/')) ++i;
        const std::size_t name_start = i;
        while (i < text.size() && !is_space(text[i]) && text[i] != '=' && text[i] != '/') ++i;
        const std::string_view name = text.substr(name_start, i - name_start);
        while (i < text.size() && is_space(text[i])) ++i;
        // A word with no '=' after it is passed over and the scan moves on.
        if (i >= text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() && is_space(text[i])) ++i;
        // An unquoted value ends the attribute scan; the attributes read so far are kept.
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) break;
        const char quote = text[i++];
        const auto close = text.find(quote, i);
        if (close == std::string_view::npos) break;
        // The attribute name points into the XML text given to for_each_tag, so the tag is only
        // valid while that text lives.
        tag.attributes.emplace_back(local_name(name), with_references_read(text.substr(i, close - i)));
        i = close + 1;
    }
    return tag;
}

}  // namespace

std::optional<std::string> XmlTag::attribute(std::string_view wanted) const {
    // Compares local names, so a prefix is ignored; when a name occurs twice, the first occurrence
    // wins.
    for (const auto& [name, value] : attributes)
        if (name == wanted) return value;
    return std::nullopt;
}

void for_each_tag(std::string_view xml, const std::function<bool(const XmlTag&)>& tag) {
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = xml.substr(at);
        // Comments and character data may hold a '>' or a '<' of their own.
        std::string_view closing = ">";
        // Comments and CDATA end only at their own closing marks; processing instructions,
        // declarations and end tags end at the next '>'.
        if (rest.substr(0, 4) == "<!--") closing = "-->";
        else if (rest.substr(0, 9) == "<![CDATA[") closing = "]]>";
        const auto end = xml.find(closing, at + 1);
        // A construct that is never closed ends the walk.
        if (end == std::string_view::npos) return;
        const char first = at + 1 < xml.size() ? xml[at + 1] : '\0';
        if (first != '/' && first != '?' && first != '!') {
            // Quotes may hold a '>': the tag ends at the first one outside them.
            std::size_t close = at + 1;
            char quote = '\0';
            // For a tag such as `a b="x>y"`, the '>' inside the quotes is passed over and the tag
            // ends at the '>' after the closing quote.
            while (close < xml.size() && (quote != '\0' || xml[close] != '>')) {
                if (quote == '\0' && (xml[close] == '"' || xml[close] == '\'')) quote = xml[close];
                else if (xml[close] == quote) quote = '\0';
                ++close;
            }
            if (close >= xml.size()) return;
            // A callback that returns false stops the walk at once.
            if (!tag(read_tag(xml.substr(at + 1, close - at - 1)))) return;
            at = close + 1;
            continue;
        }
        at = end + closing.size();
    }
}

}  // namespace kivro::transfer
