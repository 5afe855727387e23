// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/naming.h"

#include <algorithm>

#include "charset/ansi_convert.h"
#include "charset/cp1252.h"

namespace kivro::transfer {

namespace {

constexpr std::size_t kMaxNameBytes = 30;
constexpr std::size_t kSuffixBase = 25;

bool is_ascii_alnum(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool left_out(std::uint8_t ch) {
    return ch == '\'' || ch == '/' || ch == '\\' || ch == ':' || ch == '|' || ch == 0;
}

// A name cut short may end in a blank, which nobody sees in a listing.
void trim_trailing_blanks(std::string& name) {
    while (!name.empty() && name.back() == ' ') name.pop_back();
}

// Going back to the device, a text file counts as a document's only when the
// first ".kvr" in its name (any case) ends the name; one inside the name
// would make the stored document a plain file. Such a ".kvr" loses its dot.
void keep_document_name(std::string& name) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i + 4 <= name.size();) {
        if (name[i] == '.' && lower(name[i + 1]) == 'k' && lower(name[i + 2]) == 'v' && lower(name[i + 3]) == 'r') {
            name.erase(i, 1);
            if (i > 0) --i;  // a dot before it may now begin another
        } else {
            ++i;
        }
    }
}

}  // namespace

std::string name_from_text(std::span<const std::uint8_t> payload, std::int32_t announced) {
    std::size_t n = std::min(payload.size(), kMaxNameBytes);
    if (announced < static_cast<std::int64_t>(n)) n = announced > 0 ? static_cast<std::size_t>(announced) : 0;
    std::string name;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t c = payload[k];
        if (c >= 11 && c <= 13) break;
        if (c == 0x22 || c == 0) continue;
        // The table always applies here, whatever the transfer's table option
        // says: the name is read as Windows-1252.
        std::uint8_t ch = charset::device_to_ansi(c);
        if (left_out(ch)) continue;
        // A tab or another control code would stand in the file name as it is
        // (a line feed splits the name in every listing): it separates words
        // like a blank.
        if (ch < 0x20 || ch == 0x7F) ch = ' ';
        if (name.empty() && !is_ascii_alnum(c)) continue;
        name.push_back(static_cast<char>(ch));
    }
    trim_trailing_blanks(name);
    keep_document_name(name);
    return name.empty() ? std::string(kDefaultDocumentName) : name;
}

std::string add_name_suffix(std::string_view base, int i) {
    std::string cut(base.substr(0, kSuffixBase));
    trim_trailing_blanks(cut);
    return cut + "_" + std::to_string(i);
}

std::string file_name_utf8(std::string_view name, std::string_view extension) {
    return charset::cp1252_to_utf8(name) + std::string(extension);
}

bool file_exists(const platform::Folder& folder, const std::string& name) {
    return folder.exists(name);
}

}  // namespace kivro::transfer
