// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real program under the soak: kivrolink started on Qt's offscreen
// platform with a settings file of its own that points COM1 at the
// simulator's pseudo-terminal, and what /proc tells about it.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace kivro::soak {

class Program {
public:
    // Starts `program`; its start folder is `folder`, its settings and output
    // go below `work`.
    Program(const std::string& program, const std::filesystem::path& work, const std::filesystem::path& folder,
            const std::string& port);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const;
    pid_t pid() const { return pid_; }
    // Resident memory in KiB and open file descriptors; -1 when unknown.
    std::int64_t rss_kib() const;
    int open_files() const;
    // Ends it as the user would (a quit action); its exit code, or -1.
    int quit();

private:
    pid_t pid_ = -1;
};

}  // namespace kivro::soak
