// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fs/mounts.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/fs/fs_names.h"

namespace kivro::platform::fs {

namespace {

std::string unescape(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

bool is_network(std::string_view type) {
    static const std::set<std::string_view> kNetwork{
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs", "davfs",
        "fuse.sshfs", "fuse.rclone", "fuse.davfs2", "fuse.s3fs", "fuse.glusterfs", "fuse.cifs"};
    return kNetwork.count(type) > 0;
}

// File systems that hold no user files, or only the system's own images.
bool is_pseudo(std::string_view type) {
    static const std::set<std::string_view> kPseudo{
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "cgroup", "cgroup2", "securityfs", "debugfs",
        "tracefs", "pstore", "bpf", "mqueue", "hugetlbfs", "configfs", "fusectl", "autofs", "binfmt_misc",
        "efivarfs", "rpc_pipefs", "nsfs", "squashfs", "overlay", "selinuxfs", "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs", "fuse.snapfuse"};
    return kPseudo.count(type) > 0;
}

bool under(std::string_view path, std::string_view folder) { return path != folder && is_within(path, folder); }

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
    std::vector<MountEntry> out;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, point, type;
        if (!(fields >> source >> point >> type)) continue;
        out.push_back({unescape(source), unescape(point), unescape(type)});
    }
    return out;
}

std::vector<std::string> user_volumes(const std::vector<MountEntry>& mounts, std::string_view home) {
    // The last mount on a mount point is the one in effect.
    std::vector<MountEntry> effective;
    for (const auto& m : mounts) {
        auto same = std::find_if(effective.begin(), effective.end(),
                                 [&](const MountEntry& e) { return e.mount_point == m.mount_point; });
        if (same != effective.end())
            *same = m;
        else
            effective.push_back(m);
    }
    std::string home_volume;
    for (const auto& m : effective)
        if (!home.empty() && is_within(home, m.mount_point) && m.mount_point.size() > home_volume.size())
            home_volume = m.mount_point;

    std::vector<std::string> rest;
    bool home_found = false;
    for (const auto& m : effective) {
        const std::string& p = m.mount_point;
        if (p == "/") continue;
        if (p == home_volume) {
            home_found = !is_pseudo(m.fs_type);
        } else if (is_network(m.fs_type) ||
                   (!is_pseudo(m.fs_type) && (under(p, "/media") || under(p, "/run/media")))) {
            rest.push_back(p);
        }
    }
    std::sort(rest.begin(), rest.end());
    std::vector<std::string> out;
    // The root is always there, whatever the mount table says.
    out.push_back("/");
    if (home_found) out.push_back(home_volume);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::string MountTableSource::home_folder() {
    if (const char* h = std::getenv("HOME"); h && *h) return normal_path(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return normal_path(pw->pw_dir);
    return {};
}

std::vector<std::string> MountTableSource::volumes() {
    std::ifstream in("/proc/self/mounts");
    std::stringstream text;
    text << in.rdbuf();
    return user_volumes(parse_mount_table(text.str()), home_folder());
}

}  // namespace kivro::platform::fs
