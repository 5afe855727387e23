// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file system interface on POSIX: the folder held open by descriptor,
// files created exclusively beside it, renames that never replace.
#include "platform/file_system.h"

namespace kivro::platform::posix {

class PosixFileSystem : public FileSystem {
public:
    std::unique_ptr<Folder> open_folder(const std::string& path) override;
};

}  // namespace kivro::platform::posix
