// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/libreoffice_run.h"

#include <filesystem>
#include <optional>

namespace kivro::transfer {

namespace {

// Only ASCII letters are lowered.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// This is a prefix test on a lower-case `word`, with no check of what follows; callers check the
// next byte themselves.
bool starts_with_word(std::string_view s, std::size_t at, std::string_view word) {
    if (at + word.size() > s.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[at + i]) != word[i]) return false;
    return true;
}

// The offsets are relative to the tag view; removing [start, end) drops the attribute together
// with the blanks before it.
struct Attribute {
    std::size_t start = 0, end = 0;  // the whole of it, from the blank before its name
    std::string value;
};

// The attribute `name` in the tag `tag`, quoted or not.
std::optional<Attribute> attribute_in(std::string_view tag, std::string_view name) {
    // A name is recognised only after a blank, so "alt" inside "data-alt" is never taken, and "alt
    // = x" with spaces around '=' is not found either.
    for (std::size_t at = 0; (at = tag.find_first_of(" \t\r\n", at)) != std::string_view::npos; ++at) {
        // In a run of blanks, `at` stays at the first blank of the run, so start covers the whole
        // run.
        std::size_t i = tag.find_first_not_of(" \t\r\n", at);
        if (i == std::string_view::npos || !starts_with_word(tag, i, name)) continue;
        i += name.size();
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        Attribute a;
        a.start = at;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const auto close = tag.find(tag[i], i + 1);
            // When a quote is never closed, no attribute is reported and the tag stays as it is.
            if (close == std::string_view::npos) return std::nullopt;
            a.value = std::string(tag.substr(i + 1, close - i - 1));
            a.end = close + 1;
        } else {
            // The tag view excludes its '>', so an unquoted last value ends at the view's end.
            const auto stop = tag.find_first_of(" \t\r\n>", i);
            a.end = stop == std::string_view::npos ? tag.size() : stop;
            a.value = std::string(tag.substr(i, a.end - i));
        }
        return a;
    }
    return std::nullopt;
}

}  // namespace

// This only describes the run; nothing is started here.
platform::ChildRun libreoffice_html_run(const std::string& document) {
    const std::string scratch(platform::kScratchFolder);
    platform::ChildRun run;
    run.argv = {"soffice", "--headless", "--norestore", "--nolockcheck",
                "-env:UserInstallation=file://" + scratch + "/profile", "--convert-to", "html:HTML (StarWriter)",
                "--outdir", scratch + "/out", document};
    run.access.reads = {document};
    run.access.scratch = true;
    // LibreOffice names what it writes after the document.
    run.access.output_file = "out/" + std::filesystem::path(document).stem().string() + ".html";
    return run;
}

std::string libreoffice_html_for_pandoc(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    std::size_t copied = 0;
    // `copied` marks how much of `html` is already in `out`; only the alt ranges cut out are
    // skipped.
    for (std::size_t tag = html.find('<'); tag != std::string_view::npos; tag = html.find('<', tag + 1)) {
        // "img" must be followed by a blank, '/' or '>', so "<image" and "<imgx" are passed over;
        // the bounds test requires a byte after "img".
        const bool img = starts_with_word(html, tag + 1, "img") && tag + 4 < html.size() &&
                         std::string_view(" \t\r\n/>").find(html[tag + 4]) != std::string_view::npos;
        if (!img) continue;
        const auto close = html.find('>', tag);
        // An img tag with no '>' ends the scan, and the rest is copied unchanged at the end.
        if (close == std::string_view::npos) break;
        const std::string_view attributes = html.substr(tag, close - tag);
        const std::optional<Attribute> name = attribute_in(attributes, "name");
        const std::optional<Attribute> alt = attribute_in(attributes, "alt");
        // The names are compared case-sensitively. For example `<img name="Image1" alt="Image1"
        // src=a>` becomes `<img name="Image1" src=a>`.
        if (name && alt && name->value == alt->value) {
            out.append(html.substr(copied, tag + alt->start - copied));
            copied = tag + alt->end;
        }
        tag = close;
    }
    out.append(html.substr(copied));
    return out;
}

// Lines are split on '\n' alone, so a returned line may still end in '\r'.
std::string libreoffice_complaint(std::string_view errors) {
    std::string_view first;
    for (std::size_t at = 0; at < errors.size();) {
        auto end = errors.find('\n', at);
        if (end == std::string_view::npos) end = errors.size();
        const std::string_view line = errors.substr(at, end - at);
        at = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        // The first line containing "Error", in that case, wins at once.
        if (line.find("Error") != std::string_view::npos) return std::string(line);
        // Its warnings about Java come before what matters.
        if (first.empty() && line.find("Warning") == std::string_view::npos) first = line;
    }
    // This is empty when every non-blank line mentioned "Warning".
    return std::string(first);
}

}  // namespace kivro::transfer
