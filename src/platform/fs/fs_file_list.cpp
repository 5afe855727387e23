// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/fs_file_list.h"

#include <algorithm>
#include <unordered_set>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

FsFileList::FsFileList(const std::string& folder, FolderReader& reader)
    : reader_(reader), mask_(*FileMask::parse("*.*")) {
    if (!set_path(folder)) path_ = normal_path(folder);
}

bool FsFileList::fill(const std::string& folder, const FileMask& mask, bool again) {
    auto snap = reader_.read(folder, again);
    if (!snap) return false;
    snap_ = std::move(snap);
    shown_.clear();
    const auto& all = snap_->files;
    if (mask.takes_all()) {
        shown_.resize(all.size());
        for (std::uint32_t i = 0; i < all.size(); ++i) shown_[i] = i;
    } else {
        for (std::uint32_t i = 0; i < all.size(); ++i)
            if (mask.matches_folded(snap_->key(all[i]))) shown_.push_back(i);
    }
    marks_.assign(shown_.size(), 0);
    index_ = shown_.empty() ? -1 : 0;
    ++generation_;
    return true;
}

void FsFileList::clear() {
    snap_.reset();
    shown_.clear();
    marks_.clear();
    index_ = -1;
    ++generation_;
}

bool FsFileList::set_path(const std::string& path) {
    const std::string target = normal_path(path);
    if (target.empty() || !fill(target, mask_, false)) return false;
    path_ = target;
    notify();
    return true;
}

bool FsFileList::set_pattern(const std::string& mask) {
    auto parsed = FileMask::parse(mask);
    if (!parsed) return false;
    // The folder as it is now; a read moments ago serves if nothing changed.
    if (!fill(path_, *parsed, false)) clear();
    mask_ = std::move(*parsed);
    pattern_ = mask;
    notify();
    return true;
}

std::string FsFileList::item(int i) const { return i >= 0 && i < count() ? std::string(name(i)) : std::string(); }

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
    notify_marks(i, i);
}

void FsFileList::set_all_selected(bool on) {
    if (shown_.empty()) return;
    marks_.assign(shown_.size(), on ? 1 : 0);
    notify_marks(0, count() - 1);
}

void FsFileList::refresh() {
    std::unordered_set<std::string> marked;
    for (int i = 0; i < count(); ++i)
        if (marks_[i]) marked.emplace(name(i));
    const std::string current = item(index_);
    const int old_index = index_;
    if (!fill(path_, mask_, true)) {
        // The folder has gone: nothing to list.
        clear();
        notify();
        return;
    }
    bool found = false;
    for (int i = 0; i < count(); ++i) {
        const std::string_view n = name(i);
        if (!marked.empty() && marked.count(std::string(n))) marks_[i] = 1;
        if (!found && n == current) {
            index_ = i;
            found = true;
        }
    }
    if (!found && !shown_.empty()) index_ = std::clamp(old_index, 0, count() - 1);
    notify();
}

}  // namespace kivro::platform::fs
