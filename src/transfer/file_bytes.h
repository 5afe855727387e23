// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a file front to back through a buffer, with a look a few bytes ahead
// (a carriage return decides by the three bytes after it). Files are opened
// read-only and closed by the destructor at the latest.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace kivro::transfer {

class FileBytes {
public:
    explicit FileBytes(std::size_t buffer_size = 64 * 1024);
    ~FileBytes() { close(); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Only regular files (or links to them) are opened: a pipe or a device
    // would block or never end.
    bool open(const std::filesystem::path& path);
    // Reads `bytes` as if they were a file's; they must outlive the reading.
    bool open_bytes(std::string_view bytes);
    void close();
    bool is_open() const { return file_ != nullptr; }

    // The byte k places ahead of the read position (0 = the next one), or -1
    // beyond the end of the file or after a read error.
    int peek(std::size_t k = 0);
    void skip(std::size_t n);
    // Takes the next byte; false at the end or after a read error.
    bool get(std::uint8_t& b);
    // Takes whatever the buffer holds, reading the next piece of the file
    // first when it is empty; false at the end or after a read error. The
    // bytes stay valid until the next call.
    bool next_block(const std::uint8_t*& data, std::size_t& n);
    // Takes up to n bytes; returns how many.
    std::size_t read(std::uint8_t* out, std::size_t n);
    bool at_end() { return peek(0) < 0; }
    // Positions the reader `offset` bytes from the start of the file.
    bool seek(std::uint64_t offset);
    // The file's length, or -1 when it cannot be told.
    std::int64_t length();

    // Set once a read failed (as opposed to reaching the end of the file).
    bool failed() const { return failed_; }

    // Called after every read from the file: long scans let the program's
    // event processing run there.
    void set_refill_hook(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    bool fill(std::size_t need);

    std::FILE* file_ = nullptr;
    // Not cleared: the pages are touched only as the file fills them.
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    std::function<void()> hook_;
};

// Whether `path` names a regular file that exists (links followed); false
// when the query itself fails.
bool is_regular(const std::filesystem::path& path);

}  // namespace kivro::transfer
