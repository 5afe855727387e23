// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/input_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kivro::sim {

// Removes the first complete line and its newline from the buffer; the newline is not copied, but
// a carriage return before it stays.
bool InputLines::take_line(std::string& line) {
    const auto nl = buffer_.find('\n');
    if (nl == std::string::npos) return false;
    line = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    return true;
}

InputLines::Got InputLines::next(std::string& line, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    // A negative limit gives an end of now, but wait stays -1 below, so that case never times out.
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        if (take_line(line)) return Got::Line;
        // After the end of input, a partial last line is returned once; the call after that
        // reports End.
        if (ended_) {
            if (buffer_.empty()) return Got::End;
            line.swap(buffer_);
            buffer_.clear();
            return Got::Line;
        }
        int wait = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return Got::Timeout;
            wait = static_cast<int>(left);
        }
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        // An interrupted poll restarts the loop, which recomputes the time left from the same end.
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) return Got::Timeout;
        char chunk[4096];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A read of zero bytes, or an error other than EINTR or EAGAIN, ends the input for good.
        if (n <= 0)
            ended_ = true;
        else
            buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace kivro::sim
