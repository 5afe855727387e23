// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/fs_file_list.h"

#include <algorithm>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

// If the folder cannot be read, path_ still takes it, so a later refresh or set_pattern tries that
// folder again.
FsFileList::FsFileList(const std::string& folder, FolderReader& reader)
    : reader_(reader), mask_(*FileMask::parse("*.*")) {
    if (!set_path(folder)) path_ = normal_path(folder);
}

bool FsFileList::fill(const std::string& folder, const FileMask& mask, bool again) {
    auto snap = reader_.read(folder, again);
    // Returns before touching any state, so the previous list, marks and caret stay as they were.
    if (!snap) return false;
    snap_ = std::move(snap);
    shown_.clear();
    const auto& all = snap_->files;
    // All names match here, so matching is skipped and shown_ lists every index in order.
    if (mask.takes_all()) {
        shown_.resize(all.size());
        for (std::uint32_t i = 0; i < all.size(); ++i) shown_[i] = i;
    } else {
        for (std::uint32_t i = 0; i < all.size(); ++i)
            if (mask.matches_folded(snap_->key(all[i]))) shown_.push_back(i);
    }
    // Every fill drops the marks and puts the caret on the first name, or at -1 for an empty list.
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
    // path_ changes only when the new folder could be read.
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
    // An unchanged mark sends no notice.
    if (i < 0 || i >= count() || static_cast<bool>(marks_[i]) == on) return;
    marks_[i] = on;
    notify_marks(i, i);
}

void FsFileList::set_all_selected(bool on) {
    if (shown_.empty()) return;
    marks_.assign(shown_.size(), on ? 1 : 0);
    notify_marks(0, count() - 1);
}

int FsFileList::find(const FolderSnapshot& from, const FolderSnapshot::Entry& e, int first) const {
    // The list is in list order: by key, equal keys by name.
    const std::string_view key = from.key(e), name = from.name(e);
    // Binary search of shown_ from `first` on. Entries of the new read are compared with the key
    // and name taken from `from`, the old read; the value argument 0 is ignored.
    const auto at = std::lower_bound(shown_.begin() + first, shown_.end(), 0, [&](std::uint32_t i, int) {
        const FolderSnapshot::Entry& x = snap_->files[i];
        const std::string_view k = snap_->key(x);
        return k != key ? k < key : snap_->name(x) < name;
    });
    // Only an exact name counts: "A.txt" does not find "a.txt" even though their keys are equal.
    return at != shown_.end() && snap_->name(snap_->files[*at]) == name ? static_cast<int>(at - shown_.begin()) : -1;
}

void FsFileList::refresh() {
    // The list as it was stays readable until the marks and the caret have
    // found their names again.
    const std::shared_ptr<const FolderSnapshot> old = snap_;
    std::vector<FolderSnapshot::Entry> marked;
    for (int i = 0; i < count(); ++i)
        if (marks_[i]) marked.push_back(old->files[shown_[i]]);
    const int old_index = index_;
    const bool had_caret = index_ >= 0 && index_ < count();
    const FolderSnapshot::Entry current = had_caret ? old->files[shown_[index_]] : FolderSnapshot::Entry{};
    // again forces a new read even when the last one still looks current.
    if (!fill(path_, mask_, true)) {
        // The folder has gone: nothing to list.
        clear();
        notify();
        return;
    }
    // The marked names are in list order too: each is looked for after the last.
    int from = 0;
    // Marked names come in list order, so each search starts after the last hit. A name that is
    // gone leaves `from` where it was.
    for (const auto& e : marked) {
        const int i = find(*old, e, from);
        if (i >= 0) {
            marks_[i] = 1;
            from = i + 1;
        }
    }
    // The caret follows its name. If that name is gone, the old position is clamped to the new
    // length; for an empty list it stays at -1 from fill.
    const int at = had_caret ? find(*old, current, 0) : -1;
    if (at >= 0)
        index_ = at;
    else if (!shown_.empty())
        index_ = std::clamp(old_index, 0, count() - 1);
    notify();
}

}  // namespace kivro::platform::fs
