// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files written into a folder without ever replacing one: what the reception
// of a device document needs from the file system. Names are UTF-8 and relative
// to the folder. A folder stays the folder it was when it was opened, even
// when it is renamed or another folder takes its path meanwhile.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kivro::platform {

enum class RenameResult {
    Done,          // the file has its new name
    TargetExists,  // something already has the new name; nothing changed
    Failed,        // any other error; nothing changed
};

// A file being written; closed by its destructor at the latest.
class OutputFile {
public:
    virtual ~OutputFile() = default;
    // False when not all bytes could be written, e.g. a full disk.
    virtual bool write(const void* data, std::size_t n) = 0;
    virtual bool write_at(std::uint64_t offset, const void* data, std::size_t n) = 0;
    // Flushes to the disk and closes; false when either failed. Closed
    // afterwards in any case.
    virtual bool sync_and_close() = 0;
    virtual void close() = 0;
};

class Folder {
public:
    virtual ~Folder() = default;
    // True when an entry of that name exists, of any kind. A query that fails
    // counts as found, so nothing is ever written over an entry that merely
    // could not be looked at.
    virtual bool exists(const std::string& name) const = 0;
    // Removes a file; true when it is gone afterwards (also when it never was).
    virtual bool remove_file(const std::string& name) = 0;
    // A new, empty file; null when the name is taken or cannot be created.
    // Never follows a symbolic link.
    virtual std::unique_ptr<OutputFile> create_new(const std::string& name) = 0;
    // Gives a file of this folder a new name, never replacing another file.
    virtual RenameResult rename_noreplace(const std::string& from, const std::string& to) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Null when `path` is not a folder that can be opened.
    virtual std::unique_ptr<Folder> open_folder(const std::string& path) = 0;
};

}  // namespace kivro::platform
