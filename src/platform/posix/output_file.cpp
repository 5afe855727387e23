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

bool OutputFile::write(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::write(fd_, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = ENOSPC;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool OutputFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = ENOSPC;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
        offset += static_cast<std::uint64_t>(r);
    }
    return true;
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
