// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/output_file.h"

#include <unistd.h>

#include <cerrno>

namespace kivro::platform::posix {

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

namespace {
// Writes all n bytes with `put(p, n, done)` (one write or pwrite call that
// returns what it wrote), retrying after signals; a write of 0 bytes means the
// disk is full.
template <typename Put>
bool write_all(const void* data, std::size_t n, Put put) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t done = 0;
    while (n > 0) {
        const ssize_t r = put(p, n, done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = ENOSPC;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
        done += static_cast<std::uint64_t>(r);
    }
    return true;
}
}  // namespace

bool OutputFile::write(const void* data, std::size_t n) {
    return write_all(data, n, [this](const std::uint8_t* p, std::size_t k, std::uint64_t) {
        return ::write(fd_, p, k);
    });
}

bool OutputFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    return write_all(data, n, [this, offset](const std::uint8_t* p, std::size_t k, std::uint64_t done) {
        return ::pwrite(fd_, p, k, static_cast<off_t>(offset + done));
    });
}

bool OutputFile::sync_and_close() {
    if (fd_ < 0) return false;
    // A file system that cannot sync (EINVAL) has nothing to flush.
    bool ok = ::fsync(fd_) == 0 || errno == EINVAL;
    // close() can be the first to report a failed delayed write.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    return ok;
}

void OutputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kivro::platform::posix
