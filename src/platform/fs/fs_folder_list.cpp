#include "platform/fs/fs_folder_list.h"

#include <algorithm>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

FsFolderList::FsFolderList(const FsDriveList& drives, const std::string& folder) : drives_(drives) {
    if (!set_path(folder)) path_ = normal_path(folder);
}

bool FsFolderList::set_path(const std::string& path) {
    const std::string target = normal_path(is_drive_text(path) ? drives_.current_folder_of(path) : path);
    if (target.empty()) return false;
    auto found = scan_folder(target, EntryKind::Folders);
    if (!found) return false;
    path_ = target;
    subfolders_ = std::move(*found);
    index_ = -1;
    ++generation_;
    notify();
    return true;
}

std::string FsFolderList::item(int i) const {
    if (i >= 0) return i < count() ? join_path(path_, subfolders_[i].name) : std::string();
    const std::string root = drives_.root_of(path_);
    std::string p = path_;
    for (int up = -1; up > i; --up) {
        if (p == root || !is_within(p, root)) return {};
        p = parent_path(p);
    }
    return p;
}

void FsFolderList::set_index(int i) {
    if (i >= count() || item(i).empty() || i == index_) return;
    index_ = i;
    notify();
}

void FsFolderList::refresh() {
    const std::string current = index_ >= 0 ? subfolders_[index_].name : std::string();
    auto found = scan_folder(path_, EntryKind::Folders);
    subfolders_ = found ? std::move(*found) : std::vector<ScannedName>{};
    if (index_ >= 0) {
        // The same subfolder, or the one now in its place.
        const int old = index_;
        index_ = std::min(old, count() - 1);
        for (int k = 0; k < count(); ++k)
            if (subfolders_[k].name == current) index_ = k;
    }
    ++generation_;
    notify();
}

}  // namespace kivro::platform::fs
