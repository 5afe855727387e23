// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder tree under a fresh temporary folder, removed at the end.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kivro::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kivro-browser-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }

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
    std::string root_;
};

}  // namespace kivro::test
