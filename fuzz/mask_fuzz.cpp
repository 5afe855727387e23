// SPDX-License-Identifier: GPL-3.0-or-later
// File masks typed on the device. Input: the mask, then names to match, each
// ended by a 0 byte.
//
// Properties: a mask that is taken names files of the open folder only (no
// "/", "\", "..", no control character in it), and the file list under it
// shows only files that stand in the folder itself; whether a name matches is
// what a plain backtracking matcher over whole characters says ("*" any run,
// "?" one character, both sides compared in the lists' lower case, masks split
// at ";" and trimmed of blanks, a mask ending in ".*" also taking the names it
// takes without that ending).
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/fs/file_mask.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_names.h"

namespace {

namespace fs = kivro::platform::fs;

// A folded text as whole characters: the lists' lower case writes every
// character (a stray byte too) as one UTF-8 sequence, so its lead byte gives
// its length.
std::vector<std::string> characters(std::string_view folded) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < folded.size();) {
        const auto b = static_cast<unsigned char>(folded[i]);
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        len = std::min(len, folded.size() - i);
        out.emplace_back(folded.substr(i, len));
        i += len;
    }
    return out;
}

bool glob(const std::vector<std::string>& p, std::size_t pi, const std::vector<std::string>& s, std::size_t si,
          std::vector<std::vector<signed char>>& memo) {
    signed char& m = memo[pi][si];
    if (m >= 0) return m != 0;
    bool r;
    if (pi == p.size())
        r = si == s.size();
    else if (p[pi] == "*")
        r = glob(p, pi + 1, s, si, memo) || (si < s.size() && glob(p, pi, s, si + 1, memo));
    else
        r = si < s.size() && (p[pi] == "?" || p[pi] == s[si]) && glob(p, pi + 1, s, si + 1, memo);
    m = r ? 1 : 0;
    return r;
}

bool glob(std::string_view pattern, std::string_view name) {
    const auto p = characters(fs::fold_name(pattern));
    const auto s = characters(fs::fold_name(name));
    std::vector<std::vector<signed char>> memo(p.size() + 1, std::vector<signed char>(s.size() + 1, -1));
    return glob(p, 0, s, 0, memo);
}

bool reference_match(std::string_view mask, std::string_view name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(mask.find(';', start), mask.size());
        std::string_view part = mask.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (glob(part, name)) return true;
        // "x.*" (or "x.**"...) takes "x" too.
        std::string_view stem = part;
        while (!stem.empty() && stem.back() == '*') stem.remove_suffix(1);
        if (stem.size() < part.size() && !stem.empty() && stem.back() == '.' &&
            glob(stem.substr(0, stem.size() - 1), name))
            return true;
        if (end == mask.size()) return false;
        start = end + 1;
    }
}

// A folder with files, a subfolder holding a file, and a file beside it.
std::string make_folder() {
    const std::filesystem::path root = kivro::fuzz::make_scratch_folder();
    const std::filesystem::path folder = root / "folder";
    std::filesystem::create_directories(folder / "sub");
    for (const char* name : {"brief.kvr", "brief.kvi", "Brief.TXT", "a", "a.b.c", "noten", "x;y", "stern*",
                             "Äpfel.txt", "sub/innen.kvr"})
        std::ofstream(folder / name) << "x";
    std::ofstream(root / "draussen.kvr") << "x";
    return folder.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = make_folder();
    static fs::FsFileList list(folder);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t mask_end = std::min(input.find('\0'), input.size());
    const std::string_view mask = input.substr(0, mask_end);
    // The device types at most 99 characters; names have at most 255 bytes.
    if (mask.size() > 400) return 0;
    const auto parsed = fs::FileMask::parse(mask);
    if (!parsed) {
        FUZZ_CHECK(!list.set_pattern(std::string(mask)));
        return 0;
    }
    for (char c : mask) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != '/' && c != '\\');
    FUZZ_CHECK(mask.find("..") == std::string_view::npos);

    for (std::size_t start = mask_end + 1; start < input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        const std::string_view name = input.substr(start, std::min<std::size_t>(end - start, 255));
        FUZZ_CHECK(parsed->matches(name) == reference_match(mask, name));
        start = end + 1;
    }

    FUZZ_CHECK(list.set_pattern(std::string(mask)));
    for (int i = 0; i < list.count(); ++i) {
        const std::string item = list.item(i);
        FUZZ_CHECK(item.find('/') == std::string::npos && item != "." && item != "..");
        FUZZ_CHECK(std::filesystem::is_regular_file(std::filesystem::path(folder) / item));
        FUZZ_CHECK(reference_match(mask, item));
    }
    return 0;
}
