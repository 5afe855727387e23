// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a folder once for both lists: its visible files and subfolders, each
// in list order (without regard to case, ties in byte order). A folder read
// moments ago and unchanged since is not read again, so a new mask or the
// folder list and the file list opening the same folder cost one read.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::platform::fs {

struct FolderSnapshot {
    struct Entry {
        std::uint32_t name_at, key_at, name_len, key_len;
    };
    std::string path;
    std::vector<Entry> files;    // regular files, also through a link
    std::vector<Entry> folders;  // folders, also through a link

    std::string_view name(const Entry& e) const { return std::string_view(names).substr(e.name_at, e.name_len); }
    // fold_name(name): the sort and match key.
    std::string_view key(const Entry& e) const { return std::string_view(keys).substr(e.key_at, e.key_len); }

    std::string names;  // all names, one after the other
    std::string keys;
    // What the folder looked like when it was read.
    dev_t dev = 0;
    ino_t ino = 0;
    std::int64_t mtime_ns = 0, ctime_ns = 0;
    bool settled = false;  // its last change lay well before the read
};

class FolderReader {
public:
    // Nothing when the folder cannot be read. `again`: read it in any case.
    std::shared_ptr<const FolderSnapshot> read(const std::string& folder, bool again = false);

    // The reader the lists share unless they are given their own.
    static FolderReader& shared();

private:
    std::shared_ptr<const FolderSnapshot> last_;
};

}  // namespace kivro::platform::fs
