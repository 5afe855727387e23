// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The big folder the browser and file list benchmarks work in: empty files
// "datei_NNNNNN.txt" and "datei_NNNNNN.kvr" by turns, all with the same
// initial, in a fresh folder under the temporary directory. Its size comes
// from the command line (--files N).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace kivro::bench {

// A fresh, empty folder named after `name_pattern` (ending in XXXXXX).
inline std::string make_temp_folder(const char* name_pattern) {
    std::string pattern = (std::filesystem::temp_directory_path() / name_pattern).string();
    return ::mkdtemp(pattern.data());
}

inline void fill_with_empty_files(const std::string& folder, int count) {
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "/datei_%06d.%s", i, i % 2 ? "kvr" : "txt");
        const int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) ::close(fd);
    }
}

// Takes "--files N" out of the arguments (the rest go to the benchmark
// library) into `files`.
inline void take_files_option(int& argc, char** argv, int& files) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--files") == 0) {
            files = std::atoi(argv[i + 1]);
            for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
}

}  // namespace kivro::bench
