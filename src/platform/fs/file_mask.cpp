// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/file_mask.h"

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

namespace {

// "*" any run of characters, "?" one character (of one to four bytes).
bool glob(std::string_view p, std::string_view s) {
    // Matches with backtracking to the last "*" only: `star` is that star's place in the pattern
    // and `resume` is where in `s` its match ends so far. Literal characters compare byte by byte,
    // while "?" steps over the char_length bytes at `si`.
    std::size_t pi = 0, si = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (si < s.size()) {
        const std::size_t len = char_length(s, si);
        if (pi < p.size() && p[pi] == '?') {
            ++pi;
            si += len;
        } else if (pi < p.size() && p[pi] == '*') {
            // The star first matches nothing; `resume` records where a longer match would start.
            star = pi++;
            resume = si;
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++pi;
            ++si;
        } else if (star != std::string_view::npos) {
            // On a mismatch the star takes one more character and the pattern restarts after it.
            // For "*.txt" and "a.b.txt", the match is retried from "b", then from ".", and
            // succeeds there.
            pi = star + 1;
            resume += char_length(s, resume);
            si = resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

// Splits on ";" and trims spaces from each part. A single empty part, as in "*.c;" or ";;", makes
// the whole mask invalid.
std::optional<FileMask> FileMask::parse(std::string_view mask) {
    FileMask m;
    std::size_t start = 0;
    for (;;) {
        const auto end = mask.find(';', start);
        const auto part = trim_blanks(mask.substr(start, end == std::string_view::npos ? end : end - start));
        if (part.empty()) return std::nullopt;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 32 || c == '/' || c == '\\') return std::nullopt;
        // A ".." anywhere in a part is refused, even inside "a..b".
        if (part.find("..") != std::string_view::npos) return std::nullopt;
        const std::string folded = fold_name(part);
        // Runs of "*" match what one does.
        std::string p;
        for (char c : folded)
            if (!(c == '*' && !p.empty() && p.back() == '*')) p.push_back(c);
        // The check comes after runs of "*" are collapsed, so "**.*" also takes all names.
        if (p == "*" || p == "*.*") m.takes_all_ = true;
        m.parts_.push_back(std::move(p));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return m;
}

bool FileMask::matches_folded(std::string_view name) const {
    if (takes_all_) return true;
    for (const std::string_view p : parts_) {
        if (glob(p, name)) return true;
        // A part ending in ".*" is tried again without it. "a*.*" therefore matches "abc" as well
        // as "abc.txt".
        if (p.size() >= 2 && p.substr(p.size() - 2) == ".*" && glob(p.substr(0, p.size() - 2), name)) return true;
    }
    return false;
}

bool FileMask::matches(std::string_view name) const { return matches_folded(fold_name(name)); }

}  // namespace kivro::platform::fs
