#pragma once
// A file being written: whole writes (short writes and interrupts are retried),
// a write at a given offset, and the data on the disk before it is closed.
#include <cstddef>
#include <cstdint>

namespace kivro::platform::posix {

class OutputFile {
public:
    OutputFile() = default;
    explicit OutputFile(int fd) : fd_(fd) {}
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile& operator=(OutputFile&& o) noexcept;

    bool is_open() const { return fd_ >= 0; }
    // False (with errno) when not all bytes could be written, e.g. a full disk.
    bool write(const void* data, std::size_t n);
    bool write_at(std::uint64_t offset, const void* data, std::size_t n);
    // Flushes to the disk and closes; false when either failed. Closed afterwards
    // in any case.
    bool sync_and_close();
    void close();

private:
    int fd_ = -1;
};

}  // namespace kivro::platform::posix
