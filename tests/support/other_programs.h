// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding and waiting for the other programs a test runs beside ours (a
// display server, a terminal, a screen reader).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "text_files.h"

namespace kivro::test {

// The first entry of PATH holding an executable `name`; empty when none does.
inline std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0) return full;
    }
    return {};
}

// Waiting for another program: a look every 20 ms until a generous deadline.
template <typename Pred>
bool wait_until(Pred done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What another program wrote to `path`, once it ends with `end`, or what it
// holds after `timeout`.
inline std::string wait_for_file_end(const std::string& path, const std::string& end, std::chrono::milliseconds timeout) {
    std::string got;
    wait_until(
        [&] {
            got = read_text(path);
            return got.ends_with(end);
        },
        timeout);
    return got;
}

}  // namespace kivro::test
