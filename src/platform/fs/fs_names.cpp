// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/fs_names.h"

#include <filesystem>
#include <system_error>

namespace kivro::platform::fs {

namespace {

char32_t lower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    // Latin-1 capitals À to Þ (without ×) and the Latin Extended-A pairs.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;  // Ÿ
    if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_pairs ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
    }
    return c;
}

void append_utf8(std::string& out, char32_t cp) {
    // Also above U+10FFFF (the stray bytes), in the same pattern.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes the character at s[i]; false for a stray byte.
bool decode(std::string_view s, std::size_t i, char32_t& cp, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    return true;
}

}  // namespace

std::size_t char_length(std::string_view s, std::size_t i) {
    char32_t cp;
    std::size_t len;
    return decode(s, i, cp, len) ? len : 1;
}

std::string fold_name(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    fold_name_append(out, s);
    return out;
}

void fold_name_append(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b));
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t len;
        if (decode(s, i, cp, len)) {
            append_utf8(out, lower(cp));
            i += len;
        } else {
            append_utf8(out, 0x110000 + b);
            ++i;
        }
    }
}

bool is_drive_text(std::string_view t) {
    if (t.size() < 2 || t[1] != ':') return false;
    const char c = t[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return t.size() == 2 || t[2] == ' ';
}

std::string normal_path(std::string_view path) {
    if (path.empty()) return {};
    std::filesystem::path p{std::string(path)};
    if (p.is_relative()) {
        std::error_code ec;
        const auto cwd = std::filesystem::current_path(ec);
        if (ec) return {};
        p = cwd / p;
    }
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

std::string parent_path(std::string_view path) {
    if (path.size() <= 1) return {};
    const auto p = path.find_last_of('/');
    if (p == std::string_view::npos) return {};
    return p == 0 ? std::string("/") : std::string(path.substr(0, p));
}

bool is_within(std::string_view path, std::string_view root) {
    if (root == "/") return !path.empty() && path.front() == '/';
    if (path.size() < root.size() || path.substr(0, root.size()) != root) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace kivro::platform::fs
