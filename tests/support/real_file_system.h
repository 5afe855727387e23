// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real file system for cores that store received documents in a test's
// temporary folder.
#include "platform/posix/posix_file_system.h"

namespace kivro::test {

inline platform::FileSystem& real_file_system() {
    static platform::posix::PosixFileSystem fs;
    return fs;
}

}  // namespace kivro::test
