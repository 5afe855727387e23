#include "platform/fs/fs_file_list.h"

#include <algorithm>
#include <unordered_map>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

FsFileList::FsFileList(const std::string& folder) : mask_(*FileMask::parse("*.*")) {
    if (!set_path(folder)) path_ = normal_path(folder);
}

bool FsFileList::fill(const std::string& folder, const FileMask& mask) {
    auto found = scan_folder(folder, EntryKind::Files);
    if (!found) return false;
    shown_.clear();
    for (auto& n : *found)
        if (mask.matches_folded(n.folded)) shown_.push_back(std::move(n.name));
    marks_.assign(shown_.size(), 0);
    index_ = shown_.empty() ? -1 : 0;
    ++generation_;
    return true;
}

bool FsFileList::set_path(const std::string& path) {
    const std::string target = normal_path(path);
    if (target.empty() || !fill(target, mask_)) return false;
    path_ = target;
    notify();
    return true;
}

bool FsFileList::set_pattern(const std::string& mask) {
    auto parsed = FileMask::parse(mask);
    if (!parsed) return false;
    // The folder is read again, as it may have changed since it was opened.
    if (!fill(path_, *parsed)) {
        shown_.clear();
        marks_.clear();
        index_ = -1;
        ++generation_;
    }
    mask_ = std::move(*parsed);
    pattern_ = mask;
    notify();
    return true;
}

std::string FsFileList::item(int i) const { return i >= 0 && i < count() ? shown_[i] : std::string(); }

void FsFileList::set_index(int i) {
    if (shown_.empty()) return;
    i = std::clamp(i, 0, count() - 1);
    if (i == index_) return;
    index_ = i;
    notify();
}

bool FsFileList::selected(int i) const { return i >= 0 && i < count() && marks_[i]; }

void FsFileList::set_selected(int i, bool on) {
    if (i < 0 || i >= count() || static_cast<bool>(marks_[i]) == on) return;
    marks_[i] = on;
    notify();
}

void FsFileList::set_all_selected(bool on) {
    if (shown_.empty()) return;
    marks_.assign(shown_.size(), on ? 1 : 0);
    notify();
}

void FsFileList::refresh() {
    std::unordered_map<std::string, bool> marked;
    for (int i = 0; i < count(); ++i)
        if (marks_[i]) marked[shown_[i]] = true;
    const std::string current = item(index_);
    const int old_index = index_;
    if (!fill(path_, mask_)) {
        // The folder has gone: nothing to list.
        shown_.clear();
        marks_.clear();
        index_ = -1;
        ++generation_;
        notify();
        return;
    }
    for (int i = 0; i < count(); ++i) {
        if (marked.count(shown_[i])) marks_[i] = 1;
        if (shown_[i] == current) index_ = i;
    }
    if (item(index_) != current && !shown_.empty()) index_ = std::clamp(old_index, 0, count() - 1);
    notify();
}

}  // namespace kivro::platform::fs
