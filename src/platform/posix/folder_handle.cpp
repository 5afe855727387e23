// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kivro::platform::posix {

bool FolderHandle::open(const std::string& path) {
    // Any earlier folder is closed first; on failure fd_ stays -1.
    close();
    // An empty path fails as a missing one would.
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    int fd;
    do {
        // O_DIRECTORY makes the open fail when the path is no folder; EINTR retries.
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    fd_ = fd;
    return fd_ >= 0;
}

void FolderHandle::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FolderHandle::exists(const std::string& name) const {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW looks at the link itself, so a dangling link counts; any error but
    // ENOENT counts as found.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    return errno != ENOENT;
}

bool FolderHandle::remove_file(const std::string& name) const {
    // ENOENT counts as success, since the file is gone.
    return ::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

int FolderHandle::create_new(const std::string& name) const {
    int fd;
    do {
        // O_EXCL with O_CREAT fails on any existing name; 0666 is narrowed by the process's umask.
        fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace kivro::platform::posix
