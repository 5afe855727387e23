// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace kivro::platform::posix {

// fd_ is -1 when inotify_init1 fails; watch() and take_events() then do nothing.
FolderWatch::FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderWatch::watch(const std::vector<std::string>& folders) {
    // Dropping the old watches also drains their pending events.
    clear();
    if (fd_ < 0) return;
    // IN_ATTRIB: a new device node gets its group and mode a moment after it appears.
    constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
    for (const std::string& folder : folders) {
        // A missing folder makes inotify_add_watch fail and is skipped.
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
        if (wd >= 0) watches_.push_back(wd);
    }
}

void FolderWatch::clear() {
    for (int wd : watches_) ::inotify_rm_watch(fd_, wd);
    watches_.clear();
    // Drained, so events of folders no longer watched do not count as news.
    take_events();
}

bool FolderWatch::take_events() {
    if (fd_ < 0) return false;
    bool any = false;
    // Aligned for inotify_event; the events' contents are thrown away, only whether any came
    // matters.
    alignas(inotify_event) char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) any = true;
    return any;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "ttyUSB0" gives ".", "/ttyS0" gives "/", "/dev/ttyUSB0" gives "/dev".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace kivro::platform::posix
