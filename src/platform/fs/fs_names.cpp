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

}  // namespace

std::u32string fold_name(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            // A stray byte stands for itself, above every real character.
            out.push_back(0x110000 + b0);
            ++i;
            continue;
        }
        out.push_back(lower(cp));
        i += len;
    }
    return out;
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
