// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/pandoc_filter.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "transfer/plain_reading_filter.h"

namespace kivro::transfer {

// Removes the filter file only when path() wrote one. Any removal error goes into the error_code,
// so the destructor never throws.
PandocFilterFile::~PandocFilterFile() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

const std::string& PandocFilterFile::path() {
    // Only the first call tries. After a failed try path_ stays empty, and later calls return that
    // empty path without trying again.
    if (tried_) return path_;
    tried_ = true;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) return path_;
    std::random_device random;
    // Up to eight random names are tried. A name that fopen's "x" mode cannot create, such as one
    // that already exists, moves on to the next. A failed write or close removes the partial file
    // and gives up at once.
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "kivrolink-plain-reading-%08x%08x.lua", random(), random());
        const std::string candidate = (folder / name).string();
        // "x": made anew, never an existing file or a link someone left there.
        std::FILE* file = std::fopen(candidate.c_str(), "wx");
        if (file == nullptr) continue;
        const bool written = std::fwrite(kPlainReadingFilter.data(), 1, kPlainReadingFilter.size(), file) ==
                             kPlainReadingFilter.size();
        if (std::fclose(file) == 0 && written) {
            path_ = candidate;
            return path_;
        }
        std::filesystem::remove(candidate, ec);
        return path_;
    }
    return path_;
}

}  // namespace kivro::transfer
