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
        std::uint32_t at;  // the name's first byte in `text`
        std::uint16_t name_len;
        std::uint16_t key_len;  // 0: the key is the name itself
    };
    std::string path;
    std::vector<Entry> files;    // regular files, also through a link
    std::vector<Entry> folders;  // folders, also through a link

    std::string_view name(const Entry& e) const { return std::string_view(text).substr(e.at, e.name_len); }
    // fold_name(name): the sort and match key.
    std::string_view key(const Entry& e) const {
        return e.key_len ? std::string_view(text).substr(e.at + e.name_len, e.key_len) : name(e);
    }

    // All names one after the other, each followed by its key unless the key
    // is the name itself (most names have no capitals and are plain ASCII).
    std::string text;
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

    struct SortItem {
        std::uint64_t chunk;  // eight key bytes from the current depth on
        FolderSnapshot::Entry entry;
    };

private:
    // A snapshot no list holds any more, emptied, or a new one.
    std::shared_ptr<FolderSnapshot> blank_snapshot();

    // The last snapshots made, the newest last: the newest is the one that
    // may serve again, an older one that no list holds any more is filled
    // anew. A big folder's memory is then used again instead of being given
    // back and taken afresh, which costs a page fault per 4 KiB on each read.
    std::vector<std::shared_ptr<FolderSnapshot>> made_;
    // The sort's working memory, kept between reads for the same reason.
    std::vector<SortItem> items_, spare_;
};

}  // namespace kivro::platform::fs
