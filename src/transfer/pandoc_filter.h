// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Lua filter that shapes pandoc's plain text for a braille line (tables
// one line per row, images as their descriptions; plain_reading.lua). It is
// built into the program, so that no installed file can go missing or be
// another version, and is written once to a private temporary file for
// pandoc's --lua-filter, which only reads files. pandoc's --sandbox keeps
// the reader from reading other files; the filter is ours and reads none.
#include <string>

namespace kivro::transfer {

class PandocFilterFile {
public:
    PandocFilterFile() = default;
    PandocFilterFile(const PandocFilterFile&) = delete;
    PandocFilterFile& operator=(const PandocFilterFile&) = delete;
    ~PandocFilterFile();

    // The filter's file, written at the first call; empty when it cannot be
    // written (pandoc then runs without it, and tables stay grids).
    const std::string& path();

private:
    std::string path_;
    bool tried_ = false;
};

}  // namespace kivro::transfer
