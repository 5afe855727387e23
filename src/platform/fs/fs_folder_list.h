// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open folder and its subfolders. Above the open folder the list reaches
// up to the top folder of its volume, which stands as a root: a volume is a
// drive of its own.
#include <memory>
#include <string>

#include "platform/fs/folder_reader.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/list_controls.h"

namespace kivro::platform::fs {

class FsFolderList : public FolderList {
public:
    // Opens `folder` (nothing is listed when it cannot be read).
    FsFolderList(const FsDriveList& drives, const std::string& folder,
                 FolderReader& reader = FolderReader::shared());

    void set_observer(std::function<void()> changed) override { observer_ = std::move(changed); }
    std::uint64_t generation() const override { return generation_; }
    std::string path() const override { return path_; }
    bool set_path(const std::string& path) override;
    std::string item(int i) const override;
    int count() const override { return snap_ ? static_cast<int>(snap_->folders.size()) : 0; }
    int index() const override { return index_; }
    void set_index(int i) override;
    void refresh() override;

private:
    std::string_view name(int i) const { return snap_->name(snap_->folders[i]); }
    void notify() const {
        if (observer_) observer_();
    }

    const FsDriveList& drives_;
    FolderReader& reader_;
    std::string path_;
    std::shared_ptr<const FolderSnapshot> snap_;
    int index_ = -1;
    std::uint64_t generation_ = 0;
    std::function<void()> observer_;
};

}  // namespace kivro::platform::fs
