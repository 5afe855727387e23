// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of the open folder that match the mask, in list order, with a
// caret and any number of marks.
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/file_mask.h"
#include "platform/fs/folder_reader.h"
#include "platform/list_controls.h"

namespace kivro::platform::fs {

class FsFileList : public FileList {
public:
    // Opens `folder` with the mask "*.*" (nothing is listed when it cannot be read).
    explicit FsFileList(const std::string& folder, FolderReader& reader = FolderReader::shared());

    void set_observer(std::function<void()> changed) override { observer_ = std::move(changed); }
    bool set_mark_observer(std::function<void(int, int)> changed) override {
        mark_observer_ = std::move(changed);
        return true;
    }
    std::uint64_t generation() const override { return generation_; }
    std::string path() const override { return path_; }
    bool set_path(const std::string& path) override;
    std::string pattern() const override { return pattern_; }
    bool set_pattern(const std::string& mask) override;
    int count() const override { return static_cast<int>(shown_.size()); }
    std::string item(int i) const override;
    int index() const override { return index_; }
    void set_index(int i) override;
    bool selected(int i) const override;
    void set_selected(int i, bool on) override;
    void set_all_selected(bool on) override;
    void refresh() override;

private:
    // Reads `folder` (again: even when a recent read is still good) and keeps
    // the names that match `mask`; false when the folder cannot be read
    // (nothing changes then).
    bool fill(const std::string& folder, const FileMask& mask, bool again);
    void clear();
    // Where the entry `e` of the read `from` stands in the list, looking from
    // `first` on; -1 when its name is not listed.
    int find(const FolderSnapshot& from, const FolderSnapshot::Entry& e, int first) const;
    std::string_view name(int i) const { return snap_->name(snap_->files[shown_[i]]); }
    void notify() const {
        if (observer_) observer_();
    }
    void notify_marks(int first, int last) const {
        if (mark_observer_) mark_observer_(first, last);
        notify();
    }

    FolderReader& reader_;
    std::string path_;
    std::string pattern_ = "*.*";
    FileMask mask_;
    std::shared_ptr<const FolderSnapshot> snap_;
    std::vector<std::uint32_t> shown_;  // indices into snap_->files
    std::vector<char> marks_;
    int index_ = -1;
    std::uint64_t generation_ = 0;
    std::function<void()> observer_;
    std::function<void(int, int)> mark_observer_;
};

}  // namespace kivro::platform::fs
