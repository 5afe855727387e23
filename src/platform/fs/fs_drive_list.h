// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drives as Linux volumes: each shown volume gets a letter, the first free
// one from "c" on in the order the volumes are first seen (the root first, so
// it is "c"), kept as long as its volume stays mounted, and its own current folder, remembered
// the way each drive of a drive-letter system keeps one. An entry reads
// "d: /media/anna/STICK".
#include <map>
#include <string>
#include <vector>

#include "platform/fs/mounts.h"
#include "platform/list_controls.h"

namespace kivro::platform::fs {

class FsDriveList : public DriveList {
public:
    // Reads the volumes at once; the current drive is the one holding
    // `current_folder` (the root's when empty).
    explicit FsDriveList(VolumeSource& source, const std::string& current_folder = {});

    void set_observer(std::function<void()> changed) override { observer_ = std::move(changed); }
    std::uint64_t generation() const override { return generation_; }
    int count() const override { return static_cast<int>(volumes_.size()); }
    std::string item(int i) const override;
    int index() const override { return index_; }
    std::string drive() const override { return item(index_); }
    bool set_drive(const std::string& text) override;
    std::string current_folder_of(const std::string& text) const override;
    void remember_folder(const std::string& folder) override;
    void refresh() override;

    // The top folder of the volume holding `path`: its mount point, or "/"
    // for a path on none of the shown volumes.
    std::string root_of(const std::string& path) const;

private:
    struct Volume {
        char letter;
        std::string root;
        std::string folder;  // the remembered current folder
    };
    // The drive named by a drive text or holding a path; -1 when none.
    int find(const std::string& text) const;
    int volume_of(const std::string& path) const;
    // Still mounted and there.
    bool ready(int i) const;
    void notify() const {
        if (observer_) observer_();
    }

    VolumeSource& source_;
    std::vector<Volume> volumes_;           // by letter
    std::map<std::string, char> letters_;   // mount point to letter, for volumes still mounted
    std::map<std::string, std::string> remembered_;  // mount point to current folder
    int index_ = 0;
    std::uint64_t generation_ = 0;
    std::function<void()> observer_;
};

}  // namespace kivro::platform::fs
