/*
 * Lists one folder's visible regular files or subfolders through std::filesystem, pairing each
 * name with its folded key. The result is sorted by key and then by the bytes of the name. An
 * error opening the folder or stepping through it gives nothing instead of a partial list. An
 * entry whose type cannot be read is skipped.
 */
#include "platform/fs/folder_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

std::optional<std::vector<ScannedName>> scan_folder(const std::string& folder, EntryKind kind) {
    namespace stdfs = std::filesystem;
    std::error_code ec;
    stdfs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<ScannedName> out;
    for (const stdfs::directory_iterator end; it != end; it.increment(ec)) {
        // increment(ec) reports its error here on the next turn, or at the check after the loop
        // when it ended the loop.
        if (ec) return std::nullopt;
        std::string name = it->path().filename().string();
        if (is_hidden(name)) continue;
        std::error_code type_ec;
        // The type comes with the folder entry; only links cost a look at
        // their target.
        const bool wanted = kind == EntryKind::Files ? it->is_regular_file(type_ec) : it->is_directory(type_ec);
        if (type_ec || !wanted) continue;
        auto folded = fold_name(name);
        out.push_back({std::move(name), std::move(folded)});
    }
    if (ec) return std::nullopt;
    std::sort(out.begin(), out.end(), [](const ScannedName& a, const ScannedName& b) {
        if (a.folded != b.folded) return a.folded < b.folded;
        return a.name < b.name;
    });
    return out;
}

}  // namespace kivro::platform::fs
