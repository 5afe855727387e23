// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/rename_noreplace.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kivro::platform::posix {

namespace {

RenameResult report(RenameResult r, int err, int* error) {
    if (error) *error = r == RenameResult::Done ? 0 : err;
    return r;
}

// The file system cannot do what was asked, as opposed to a real failure.
bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP; }

}  // namespace

RenameResult rename_noreplace_by_placeholder(int dir_from, const std::string& from, int dir_to,
                                             const std::string& to, int* error) {
    // Taking the name with O_EXCL is atomic: from here on nobody else can create
    // it, so the rename below replaces only our own empty placeholder.
    const int fd = ::openat(dir_to, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        return report(err == EEXIST ? RenameResult::TargetExists : RenameResult::Failed, err, error);
    }
    ::close(fd);
    if (::renameat(dir_from, from.c_str(), dir_to, to.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir_to, to.c_str(), 0);
        return report(RenameResult::Failed, err, error);
    }
    return report(RenameResult::Done, 0, error);
}

RenameResult rename_noreplace_by_link(int dir_from, const std::string& from, int dir_to, const std::string& to,
                                      int* error) {
    if (::linkat(dir_from, from.c_str(), dir_to, to.c_str(), 0) != 0) {
        const int err = errno;
        if (err == EEXIST) return report(RenameResult::TargetExists, err, error);
        // File systems without hard links (FAT, some network shares).
        if (err == EPERM || unsupported(err)) return rename_noreplace_by_placeholder(dir_from, from, dir_to, to, error);
        return report(RenameResult::Failed, err, error);
    }
    // The file has both names now. Should the old one refuse to go, the file is
    // still safely under its new name; the old name is a second link to it.
    ::unlinkat(dir_from, from.c_str(), 0);
    return report(RenameResult::Done, 0, error);
}

RenameResult rename_noreplace(int dir_from, const std::string& from, int dir_to, const std::string& to, int* error) {
    const long r = ::syscall(SYS_renameat2, dir_from, from.c_str(), dir_to, to.c_str(), RENAME_NOREPLACE);
    if (r == 0) return report(RenameResult::Done, 0, error);
    const int err = errno;
    if (err == EEXIST) return report(RenameResult::TargetExists, err, error);
    if (unsupported(err)) return rename_noreplace_by_link(dir_from, from, dir_to, to, error);
    return report(RenameResult::Failed, err, error);
}

RenameResult rename_noreplace(const std::string& from, const std::string& to, int* error) {
    return rename_noreplace(AT_FDCWD, from, AT_FDCWD, to, error);
}

}  // namespace kivro::platform::posix
