// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PC's volumes, folders and files as the device works them, opened at the
// folder the program was started in; the same for the window and the program
// without one.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/posix/posix_file_system.h"

namespace kivro::app {

struct FileSystemLists {
    FileSystemLists() : start(start_folder()), drives(volumes, start), folders(drives, start), files(start) {}

    std::string start;
    platform::fs::MountTableSource volumes;
    platform::fs::FsDriveList drives;
    platform::fs::FsFolderList folders;
    platform::fs::FsFileList files;
    platform::posix::PosixFileSystem file_system;

private:
    static std::string start_folder() {
        std::error_code ec;
        return std::filesystem::current_path(ec).string();
    }
};

}  // namespace kivro::app
