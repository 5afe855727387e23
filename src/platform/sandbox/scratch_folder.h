// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A child's folder of its own: made anew for one run in the temporary
// folder, readable only by the user, and removed with all it holds when the
// run is over. What the child left there is read back without following a
// link it may have made (to a file of the user's outside the folder).
#include <cstddef>
#include <optional>
#include <string>

namespace kivro::platform::sandbox {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::string& path() const { return path_; }

    enum class Read { Ok, Missing, TooLarge };
    // The regular file at `name` (a path within the folder) into `out`, up
    // to `most` bytes; a link anywhere on the way counts as missing.
    Read read(const std::string& name, std::size_t most, std::string& out) const;

private:
    std::string path_;
};

// The full path of `program` as the PATH finds it (or as it stands, when it
// names a folder); empty when it is nowhere or cannot be run.
std::string program_path(const std::string& program);

}  // namespace kivro::platform::sandbox
