// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kivro::platform::test {

// grantpt and unlockpt must both succeed before the slave can be opened; any failure, or no master
// at all, throws instead of leaving a half-made pair.
PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // ptsname returns a static buffer, so its path is copied into the string at once.
    slave_path_ = ::ptsname(master_);
}

PtyPair::~PtyPair() { close_master(); }

// Setting master_ to -1 makes later calls, the destructor's among them, do nothing.
void PtyPair::close_master() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

// The master is non-blocking, so a full buffer gives EAGAIN; the loop then waits up to a second
// for room and retries, and EINTR just retries. E.g. 300 bytes with 200 taken leaves 100 for the
// next pass.
void PtyPair::write(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (r < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else if (r < 0 && errno != EINTR) {
            throw std::runtime_error("write to master failed");
        }
    }
}

// The result may be shorter than n: a poll timeout, a read of zero or an error ends it. Each read
// asks only for what is still missing, at most 4096.
std::vector<std::uint8_t> PtyPair::read(std::size_t n, int timeout_ms) {
    std::vector<std::uint8_t> got;
    std::uint8_t buf[4096];
    while (got.size() < n) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) break;
        const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0) break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

// One of each value, 0 through 255, in order.
std::vector<std::uint8_t> all_byte_values() {
    std::vector<std::uint8_t> v(256);
    for (int i = 0; i < 256; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return v;
}

}  // namespace kivro::platform::test
