// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/html_noscript.h"

namespace kivro::transfer {

namespace {

// Only ASCII capitals are lowered, so every other byte, including each byte of a UTF-8 sequence,
// is compared as it stands.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// `name` at s[at], in any case, and then no further letter of a tag name.
bool tag_name_at(std::string_view s, std::size_t at, std::string_view name) {
    // The text side alone is lowered, so `name` must be given in lower case.
    if (at + name.size() > s.size()) return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (lower(s[at + k]) != name[k]) return false;
    // A name that ends the input counts as a match, so a trailing "<noscript" with nothing after
    // it still opens an element.
    if (at + name.size() == s.size()) return true;
    const char next = s[at + name.size()];
    // For example "<noscripts>" does not match, because an 's' follows, while "<noscript/>" and
    // "<NoScript class=x>" do.
    return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f';
}

// Where the end tag </name> begins at or after `from`; npos when none.
std::size_t end_tag(std::string_view s, std::size_t from, std::string_view name) {
    // The next search starts two bytes past each "</", so in "</</noscript>" the second one is
    // still found.
    for (std::size_t at = s.find("</", from); at != std::string_view::npos; at = s.find("</", at + 2))
        if (tag_name_at(s, at + 2, name)) return at;
    return std::string_view::npos;
}

// Just past the '>' that closes the tag beginning at `at`, or the end.
std::size_t after_tag(std::string_view s, std::size_t at) {
    const std::size_t close = s.find('>', at);
    // A tag with no '>' runs to the end of the input.
    return close == std::string_view::npos ? s.size() : close + 1;
}

}  // namespace

std::string html_without_noscript(std::string_view s) {
    // These elements' contents are raw text, so a "<noscript" inside a script string or a title
    // stays.
    static constexpr std::string_view kTextElements[] = {"script", "style", "textarea", "title"};
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t open = s.find('<', i);
        if (open == std::string_view::npos) break;
        out.append(s.substr(i, open - i));
        i = open;
        // A comment is copied whole, along with any noscript inside it; a comment with no "-->"
        // runs to the end.
        if (s.compare(i, 4, "<!--") == 0) {
            const std::size_t close = s.find("-->", i + 4);
            const std::size_t end = close == std::string_view::npos ? s.size() : close + 3;
            out.append(s.substr(i, end - i));
            i = end;
            continue;
        }
        // The nearest end tag closes the element. In
        // "<noscript><noscript>a</noscript>b</noscript>", everything up to the first end tag goes,
        // "b" is kept, and the branch below drops the second end tag.
        if (tag_name_at(s, i + 1, "noscript")) {
            const std::size_t close = end_tag(s, i, "noscript");
            // With no end tag, i becomes s.size(), so the rest is dropped and the append at the
            // end adds nothing.
            i = close == std::string_view::npos ? s.size() : after_tag(s, close);
            continue;
        }
        if (s.compare(i, 2, "</") == 0 && tag_name_at(s, i + 2, "noscript")) {
            i = after_tag(s, i);  // an end tag without its start
            continue;
        }
        bool text_element = false;
        for (std::string_view name : kTextElements) {
            if (!tag_name_at(s, i + 1, name)) continue;
            // The whole element, from its start tag to past its end tag, is copied unchanged and
            // the scan resumes after it.
            const std::size_t close = end_tag(s, i, name);
            const std::size_t end = close == std::string_view::npos ? s.size() : after_tag(s, close);
            out.append(s.substr(i, end - i));
            i = end;
            text_element = true;
            break;
        }
        // Any other '<' is copied on its own; the tag's name and attributes then go out as plain
        // text on the next pass.
        if (!text_element) {
            out += '<';
            ++i;
        }
    }
    out.append(s.substr(i));
    return out;
}

}  // namespace kivro::transfer
