// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder held open by descriptor: every name is looked up inside it, never
// in the process's current folder, and it stays the same folder even when it
// is renamed or another folder takes its path meanwhile.
#include <string>

namespace kivro::platform::posix {

class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle() { close(); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    FolderHandle(FolderHandle&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

    // False (with errno) when the path is not a folder that can be opened.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // True when an entry of that name exists (of any kind, a dangling link
    // included). A query that fails counts as found, so that nothing is ever
    // written over an entry that merely could not be looked at.
    bool exists(const std::string& name) const;
    // Removes a file; true when it is gone afterwards (also when it never was).
    bool remove_file(const std::string& name) const;
    // Creates a new, empty file for writing; -1 (with errno) when the name is
    // taken or cannot be created. Never follows a symbolic link.
    int create_new(const std::string& name) const;

private:
    int fd_ = -1;
};

}  // namespace kivro::platform::posix
