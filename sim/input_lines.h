// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines from a file descriptor (kivro-sim's standard input) with a time limit,
// so that the device can keep its link alive while a person pauses typing.
#include <optional>
#include <string>

namespace kivro::sim {

class InputLines {
public:
    explicit InputLines(int fd) : fd_(fd) {}

    enum class Got { Line, Timeout, End };
    // Waits up to timeout_ms (-1: without limit) for the next whole line; a
    // last line without its newline counts at the end of the input.
    Got next(std::string& line, int timeout_ms);

private:
    bool take_line(std::string& line);

    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace kivro::sim
