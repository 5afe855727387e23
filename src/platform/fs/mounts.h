// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Linux has no drive letters: the program shows the mounted volumes a user
// cares about as its drives.
#include <string>
#include <string_view>
#include <vector>

namespace kivro::platform::fs {

struct MountEntry {
    std::string source;
    std::string mount_point;
    std::string fs_type;
};

// Lines of /proc/self/mounts ("source mount-point type options 0 0", blanks
// and the like written as octal escapes such as "\040").
std::vector<MountEntry> parse_mount_table(std::string_view text);

// The volumes worth showing, by mount point: the root file system, the home
// folder's volume, removable media under /media and /run/media, and network
// mounts anywhere; never pseudo file systems. Root first, then the home
// folder's volume, then the rest by mount point; each mount point once.
std::vector<std::string> user_volumes(const std::vector<MountEntry>& mounts, std::string_view home);

// Where the drive list learns the volumes; tests hand in their own.
class VolumeSource {
public:
    virtual ~VolumeSource() = default;
    // Mount points, in the order of user_volumes.
    virtual std::vector<std::string> volumes() = 0;
};

// The system's mount table and the user's home folder.
class MountTableSource : public VolumeSource {
public:
    std::vector<std::string> volumes() override;
    static std::string home_folder();
};

// A fixed list, changed by the test.
class FixedVolumeSource : public VolumeSource {
public:
    explicit FixedVolumeSource(std::vector<std::string> v = {}) : list(std::move(v)) {}
    std::vector<std::string> volumes() override { return list; }
    std::vector<std::string> list;
};

}  // namespace kivro::platform::fs
