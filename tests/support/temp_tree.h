// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder tree under a fresh temporary folder, removed at the end.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kivro::test {

class TempTree {
public:
    const std::string& root() const { return dir_.path; }
    std::string path(const std::string& rel) const { return rel.empty() ? dir_.path : dir_.file(rel); }

    // "a/b/" makes a folder, anything else a file (its folders too).
    void add(const std::string& rel) const {
        const auto p = std::filesystem::path(path(rel));
        if (!rel.empty() && rel.back() == '/') {
            std::filesystem::create_directories(p);
            return;
        }
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    void add(const std::vector<std::string>& rels) const {
        for (const auto& r : rels) add(r);
    }
    void remove(const std::string& rel) const { std::filesystem::remove_all(path(rel)); }

private:
    TempDir dir_;
};

}  // namespace kivro::test
