// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pseudo-terminal for the tests: the port under test opens the slave path,
// the test plays the device on the master side.
#include <cstdint>
#include <string>
#include <vector>

namespace kivro::platform::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slave_path() const { return slave_path_; }
    int master_fd() const { return master_; }

    void write(const std::vector<std::uint8_t>& bytes);
    // What the master received within timeout_ms, at most n bytes.
    std::vector<std::uint8_t> read(std::size_t n, int timeout_ms);
    // The device side goes away: the slave then reads as hung up.
    void close_master();

private:
    int master_ = -1;
    std::string slave_path_;
};

std::vector<std::uint8_t> all_byte_values();

}  // namespace kivro::platform::test
