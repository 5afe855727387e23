#pragma once
// Reads the visible entries of one folder, in list order: without regard to
// case, ties in byte order.
#include <optional>
#include <string>
#include <vector>

namespace kivro::platform::fs {

struct ScannedName {
    std::string name;       // as stored in the folder
    std::u32string folded;  // fold_name(name): the sort and match key
};

enum class EntryKind { Files, Folders };

// Nothing when the folder cannot be read. Files are regular files (also
// through a link); folders are folders (also through a link).
std::optional<std::vector<ScannedName>> scan_folder(const std::string& folder, EntryKind kind);

}  // namespace kivro::platform::fs
