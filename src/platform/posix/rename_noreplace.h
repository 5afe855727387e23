// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Giving a file a new name without ever replacing a file that already has that
// name. A plain rename(2) silently replaces the target; this one refuses.
#include <string>

#include "platform/file_system.h"

namespace kivro::platform::posix {

// Failed: see the errno given back.
using platform::RenameResult;

// `from` and `to` are names relative to the folders dir_from and dir_to (open
// folder descriptors, or AT_FDCWD). Uses renameat2 with RENAME_NOREPLACE; where
// the file system does not know that flag, a hard link to the new name and the
// removal of the old one; where it has no hard links either, an exclusively
// created placeholder that the rename then takes over.
RenameResult rename_noreplace(int dir_from, const std::string& from, int dir_to, const std::string& to,
                              int* error = nullptr);
RenameResult rename_noreplace(const std::string& from, const std::string& to, int* error = nullptr);

// The two fallbacks on their own, so that they can be tested on any file system.
RenameResult rename_noreplace_by_link(int dir_from, const std::string& from, int dir_to, const std::string& to,
                                      int* error = nullptr);
RenameResult rename_noreplace_by_placeholder(int dir_from, const std::string& from, int dir_to,
                                             const std::string& to, int* error = nullptr);

}  // namespace kivro::platform::posix
