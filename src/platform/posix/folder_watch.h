// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells when entries appear in, leave or change in a few folders (inotify), so
// that a serial port learns without looking every few milliseconds that its
// device node has come or gone.
#include <string>
#include <vector>

namespace kivro::platform::posix {

class FolderWatch {
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches these folders from now on instead of the earlier ones. A folder
    // that does not exist is left out (it can be watched once it does).
    void watch(const std::vector<std::string>& folders);
    void clear();
    // Readable when something happened; -1 when inotify is not to be had.
    int fd() const { return fd_; }
    // Reads what happened; true when anything did.
    bool take_events();

private:
    int fd_ = -1;
    std::vector<int> watches_;
};

// The folder that holds `path` ("." for a bare name).
std::string folder_of(const std::string& path);

}  // namespace kivro::platform::posix
