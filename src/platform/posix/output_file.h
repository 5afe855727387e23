// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file being written: whole writes (short writes and interrupts are retried),
// a write at a given offset, and the data on the disk before it is closed.
#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"

namespace kivro::platform::posix {

class OutputFile : public platform::OutputFile {
public:
    OutputFile() = default;
    explicit OutputFile(int fd) : fd_(fd) {}
    ~OutputFile() override { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile& operator=(OutputFile&& o) noexcept;

    bool is_open() const { return fd_ >= 0; }
    // False (with errno) when not all bytes could be written, e.g. a full disk.
    bool write(const void* data, std::size_t n) override;
    bool write_at(std::uint64_t offset, const void* data, std::size_t n) override;
    bool sync_and_close() override;
    void close() override;

private:
    int fd_ = -1;
};

}  // namespace kivro::platform::posix
