// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/fs_folder_list.h"

#include <algorithm>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

FsFolderList::FsFolderList(const FsDriveList& drives, const std::string& folder, FolderReader& reader)
    : drives_(drives), reader_(reader) {
    if (!set_path(folder)) path_ = normal_path(folder);
}

bool FsFolderList::set_path(const std::string& path) {
    const std::string target = normal_path(is_drive_text(path) ? drives_.current_folder_of(path) : path);
    if (target.empty()) return false;
    auto snap = reader_.read(target);
    if (!snap) return false;
    path_ = target;
    snap_ = std::move(snap);
    index_ = -1;
    ++generation_;
    notify();
    return true;
}

std::string FsFolderList::item(int i) const {
    if (i >= 0) return i < count() ? join_path(path_, name(i)) : std::string();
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
    const std::string current = index_ >= 0 ? std::string(name(index_)) : std::string();
    snap_ = reader_.read(path_, true);
    if (index_ >= 0) {
        // The same subfolder, or the one now in its place.
        const int old = index_;
        index_ = std::min(old, count() - 1);
        for (int k = 0; k < count(); ++k)
            if (name(k) == current) index_ = k;
    }
    ++generation_;
    notify();
}

}  // namespace kivro::platform::fs
