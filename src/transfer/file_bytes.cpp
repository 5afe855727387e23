// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/file_bytes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kivro::transfer {

// The error_code overload never throws; a missing file or a failed query both give false.
bool is_regular(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The buffer is at least 16 bytes, so peek a few bytes ahead always fits: a requested size of 0
// gives 16.
FileBytes::FileBytes(std::size_t buffer_size)
    : buf_(new std::uint8_t[std::max<std::size_t>(buffer_size, 16)]), size_(std::max<std::size_t>(buffer_size, 16)) {}

bool FileBytes::open(const std::filesystem::path& path) {
    close();
    if (!is_regular(path)) return false;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return false;
    // The reader has its own buffer; a second one inside stdio only copies.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

// The bytes are not copied, so they must outlive the reading.
bool FileBytes::open_bytes(std::string_view bytes) {
    close();
    // A stream over no bytes at all cannot be made; an empty file reads the same.
    file_ = bytes.empty() ? std::tmpfile()
                          : ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    return file_ != nullptr;
}

// All position and end state is reset here, so one object can open one file after another.
void FileBytes::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    pos_ = end_ = 0;
    eof_ = failed_ = false;
}

// Unread bytes are moved to the front first, so a look-ahead across the buffer's end works. For
// example, pos_ 65530 and end_ 65536 with need 4 keeps the 6 bytes and appends after them. Reading
// repeats until need bytes are buffered or end or error is reached, and the hook runs after each
// read.
bool FileBytes::fill(std::size_t need) {
    if (end_ - pos_ >= need) return true;
    if (file_ == nullptr || eof_ || failed_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (end_ < need && !eof_ && !failed_) {
        const std::size_t got = std::fread(buf_.get() + end_, 1, size_ - end_, file_);
        end_ += got;
        if (got == 0) {
            if (std::ferror(file_))
                failed_ = true;
            else
                eof_ = true;
        }
        if (hook_) hook_();
    }
    return end_ - pos_ >= need;
}

int FileBytes::peek(std::size_t k) {
    if (!fill(k + 1)) return -1;
    return buf_[pos_ + k];
}

void FileBytes::skip(std::size_t n) {
    while (n > 0) {
        if (!fill(1)) return;
        const std::size_t step = std::min(n, end_ - pos_);
        pos_ += step;
        n -= step;
    }
}

bool FileBytes::get(std::uint8_t& b) {
    if (!fill(1)) return false;
    b = buf_[pos_++];
    return true;
}

// An empty buffer is refilled whole. At the end of the file, a partly filled buffer is still
// handed out, and false comes only when nothing at all was read. The whole buffer counts as taken.
bool FileBytes::next_block(const std::uint8_t*& data, std::size_t& n) {
    if (pos_ == end_) {
        pos_ = end_ = 0;
        if (!fill(size_)) {
            if (end_ == 0) return false;
        }
    }
    data = buf_.get() + pos_;
    n = end_ - pos_;
    pos_ = end_;
    return true;
}

std::size_t FileBytes::read(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n && fill(1)) {
        const std::size_t step = std::min(n - done, end_ - pos_);
        std::memcpy(out + done, buf_.get() + pos_, step);
        pos_ += step;
        done += step;
    }
    return done;
}

// An offset beyond what fseek takes marks the reader failed for good. A successful seek drops the
// buffer and clears the end mark, so reading starts anew there.
bool FileBytes::seek(std::uint64_t offset) {
    if (file_ == nullptr || failed_) return false;
    if (offset > static_cast<std::uint64_t>(LONG_MAX) || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        failed_ = true;
        return false;
    }
    pos_ = end_ = 0;
    eof_ = false;
    return true;
}

// The length is found by seeking to the end and back to where the stream stood. The buffered bytes
// stay valid, and only a failed return seek marks the reader failed.
std::int64_t FileBytes::length() {
    if (file_ == nullptr) return -1;
    const long here = std::ftell(file_);
    if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file_);
    if (std::fseek(file_, here, SEEK_SET) != 0) failed_ = true;
    return size;
}

}  // namespace kivro::transfer
