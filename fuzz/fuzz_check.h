// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every fuzz target needs: a property check that ends the run as a
// finding (libFuzzer keeps the input that broke it), and files that live in
// memory, so that code reading files by name runs without touching the disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace kivro::fuzz {

// A file in memory, opened by the name path() like any other regular file.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("kivro-fuzz", 0)) { FUZZ_CHECK(fd_ >= 0); }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void set(std::span<const std::uint8_t> bytes) {
        FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            FUZZ_CHECK(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// Takes the input apart front to back; past its end everything is 0 or empty.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }
    // Up to n bytes.
    std::span<const std::uint8_t> take(std::size_t n) {
        const std::size_t k = n < size_ - pos_ ? n : size_ - pos_;
        const std::span<const std::uint8_t> out(data_ + pos_, k);
        pos_ += k;
        return out;
    }
    std::span<const std::uint8_t> rest() { return take(size_ - pos_); }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

inline std::string_view as_text(std::span<const std::uint8_t> s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

// A fresh folder for the whole run, in memory when the system has one.
inline std::filesystem::path make_scratch_folder() {
    std::string templ = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm")
                                                             : std::filesystem::temp_directory_path().string()) +
                        "/kivro-fuzz-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    return templ;
}

}  // namespace kivro::fuzz
