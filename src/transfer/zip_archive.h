// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A zip file as documents use it (Word, OpenDocument, EPUB): its central
// directory, and the few small members that say what the document is. The
// file comes from anywhere, so every size, offset and count in it is checked
// against the file before it is used, and a member is unpacked only up to a
// limit the caller sets. Zip64 files, split archives and encrypted members
// are not read: no document needs them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::transfer {

// Reads out.size() bytes from `offset` of the file; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

struct ZipEntry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint32_t crc = 0;
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t local_offset = 0;
};

class ZipArchive {
public:
    // The archive of `file_length` bytes read through `read_at`; nothing when
    // its central directory cannot be read (a file cut off in a download has
    // none) or it is no zip.
    static std::optional<ZipArchive> read(std::uint64_t file_length, ReadAt read_at);
    // The same for the file at `path`.
    static std::optional<ZipArchive> open(const std::filesystem::path& path);

    const std::vector<ZipEntry>& entries() const { return entries_; }
    const ZipEntry* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }

    // The member unpacked; nothing when it is missing, cannot be read, fails
    // its checksum or unpacks to more than `most` bytes.
    std::optional<std::string> member(std::string_view name, std::size_t most) const;
    // Whether the member, unpacked, holds `needle`, looking at no more than
    // its first `most` bytes (those of a zip bomb are endless).
    bool member_holds(std::string_view name, std::string_view needle, std::size_t most) const;

    // A central directory larger than this is no document's.
    static constexpr std::uint32_t kMostDirectoryBytes = 16u << 20;

private:
    explicit ZipArchive(ReadAt read_at) : read_at_(std::move(read_at)) {}

    ReadAt read_at_;
    // Members lie before it.
    std::uint64_t directory_offset_ = 0;
    std::vector<ZipEntry> entries_;
};

}  // namespace kivro::transfer
