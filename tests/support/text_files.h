/*
 * Reads a file as raw bytes and splits or searches the text: read_text keeps every byte as stored,
 * lines_of splits on newlines, and count_of counts occurrences of a piece of text.
 */
#pragma once
// Files written by a program under test, read back whole or by lines.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kivro::test {

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops each '\n' but keeps a CR before it, and a final newline adds no empty line:
    // "a\r\nb\n" gives "a\r" and "b".
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes past the whole match, so matches never overlap: "aaaa" holds "aa" twice,
    // not three times.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace kivro::test
