// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "transfer/file_bytes.h"

namespace kivro::transfer {

namespace {

// These are the marks of the ZIP end record, central directory header and local header, as the
// bytes read little-endian.
constexpr std::uint32_t kEndRecordMark = 0x06054b50;
constexpr std::uint32_t kCentralHeaderMark = 0x02014b50;
constexpr std::uint32_t kLocalHeaderMark = 0x04034b50;
// These are the fixed sizes of the records before their variable parts.
constexpr std::size_t kEndRecord = 22;  // then a comment of up to 65535 bytes
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kPiece = 64 * 1024;
// Bit 0 of a member's general purpose flags marks it as encrypted.
constexpr std::uint16_t kEncrypted = 1;

// ZIP fields are little-endian, so the bytes 34 12 give 0x1234.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

enum class Unpacked { Whole, Stopped, TooLarge, Broken };

// Hands the member's bytes, unpacked, to `piece` one piece after the other
// until it returns false (Stopped), all have passed (Whole, their count and
// checksum right) or more than `most` would (TooLarge).
Unpacked unpack(const ReadAt& read_at, std::uint64_t members_end, const ZipEntry& entry, std::size_t most,
                const std::function<bool(std::string_view)>& piece) {
    // Only stored (0) and deflated (8) members are read.
    if ((entry.flags & kEncrypted) != 0 || (entry.method != 0 && entry.method != 8)) return Unpacked::Broken;
    std::array<std::uint8_t, kLocalHeader> local{};
    if (std::uint64_t{entry.local_offset} + kLocalHeader > members_end || !read_at(entry.local_offset, local) ||
        le32(local.data()) != kLocalHeaderMark)
        return Unpacked::Broken;
    // The data begins after the local header's own name and extra fields, whose lengths at offsets
    // 26 and 28 may differ from those in the central directory; the sizes themselves come from the
    // central entry.
    std::uint64_t at = std::uint64_t{entry.local_offset} + kLocalHeader + le16(local.data() + 26) + le16(local.data() + 28);
    const std::uint64_t data_end = at + entry.packed_size;
    if (data_end > members_end) return Unpacked::Broken;
    // A stored member is copied as it is, so its two sizes must agree.
    if (entry.method == 0 && entry.packed_size != entry.size) return Unpacked::Broken;

    std::vector<std::uint8_t> in(kPiece), out(kPiece);
    std::uint64_t total = 0;
    uLong crc = ::crc32(0, nullptr, 0);
    // Takes one unpacked piece; false when the reading ends there.
    Unpacked ended = Unpacked::Whole;
    const auto take = [&](const std::uint8_t* p, std::size_t n) {
        if (n == 0) return true;
        // The limit is checked before a piece is counted or passed on. With `most` 100 and two
        // pieces of 64, the second one makes 128 and returns TooLarge without reaching `piece`.
        if (total + n > most) {
            ended = Unpacked::TooLarge;
            return false;
        }
        total += n;
        crc = ::crc32(crc, p, static_cast<uInt>(n));
        if (!piece({reinterpret_cast<const char*>(p), n})) {
            ended = Unpacked::Stopped;
            return false;
        }
        return true;
    };

    if (entry.method == 0) {
        while (at < data_end) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, data_end - at));
            if (!read_at(at, {in.data(), n})) return Unpacked::Broken;
            at += n;
            if (!take(in.data(), n)) return ended;
        }
    } else {
        z_stream z{};
        // A negative window size selects raw deflate data without a zlib header, which is how ZIP
        // stores it.
        if (::inflateInit2(&z, -MAX_WBITS) != Z_OK) return Unpacked::Broken;
        // This runs inflateEnd on every return path.
        const std::unique_ptr<z_stream, int (*)(z_stream*)> closing(&z, ::inflateEnd);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (z.avail_in == 0) {
                // The stream must end within its packed size.
                if (at >= data_end) return Unpacked::Broken;
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, data_end - at));
                if (!read_at(at, {in.data(), n})) return Unpacked::Broken;
                at += n;
                z.next_in = in.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = ::inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) return Unpacked::Broken;
            // The output buffer starts empty each round, so `take` gets exactly what this call
            // produced.
            if (!take(out.data(), out.size() - z.avail_out)) return ended;
        }
    }
    // Only a member read to its end gets here, and it is Whole only when its count and CRC match
    // the central entry.
    return total == entry.size && crc == entry.crc ? Unpacked::Whole : Unpacked::Broken;
}

}  // namespace

std::optional<ZipArchive> ZipArchive::read(std::uint64_t file_length, ReadAt read_at) {
    if (file_length < kEndRecord) return std::nullopt;
    // The tail is the end record plus the longest comment it can carry; a shorter file is read
    // whole.
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_length, kEndRecord + 65535));
    std::vector<std::uint8_t> tail(tail_size);
    const std::uint64_t tail_offset = file_length - tail_size;
    if (!read_at(tail_offset, tail)) return std::nullopt;
    // The last end record whose comment reaches exactly to the end of the
    // file: a comment may itself hold the mark.
    std::optional<std::size_t> end;
    // The search walks backwards from the last offset where a record fits, tail_size - 22.
    for (std::size_t i = tail_size - kEndRecord + 1; i-- > 0;) {
        const std::uint8_t* p = tail.data() + i;
        // The comment length at offset 20 must carry the record exactly to the end of the file; a
        // file without a comment matches at tail_size - 22 with length 0.
        if (le32(p) == kEndRecordMark && i + kEndRecord + le16(p + 20) == tail_size) {
            end = i;
            break;
        }
    }
    if (!end) return std::nullopt;
    const std::uint8_t* record = tail.data() + *end;
    const std::uint16_t disk = le16(record + 4), directory_disk = le16(record + 6);
    const std::uint16_t on_disk = le16(record + 8), entries = le16(record + 10);
    const std::uint32_t dir_size = le32(record + 12), dir_offset = le32(record + 16);
    // Split archives and zip64 (whose fields here are all ones) are not read.
    if (disk != 0 || directory_disk != 0 || on_disk != entries || entries == 0xFFFF || dir_offset == 0xFFFFFFFF)
        return std::nullopt;
    const std::uint64_t end_offset = tail_offset + *end;
    // The directory must be bounded in size and must end before the end record.
    if (dir_size > kMostDirectoryBytes || std::uint64_t{dir_offset} + dir_size > end_offset) return std::nullopt;

    ZipArchive zip(std::move(read_at));
    zip.directory_offset_ = dir_offset;
    std::vector<std::uint8_t> dir(dir_size);
    if (!zip.read_at_(dir_offset, dir)) return std::nullopt;
    // The reservation is capped by how many headers the directory's bytes can hold, so a large
    // entry count cannot make it reserve much.
    zip.entries_.reserve(std::min<std::size_t>(entries, dir_size / kCentralHeader));
    std::size_t at = 0;
    for (std::uint32_t k = 0; k < entries; ++k) {
        if (at + kCentralHeader > dir.size() || le32(dir.data() + at) != kCentralHeaderMark) return std::nullopt;
        const std::uint8_t* h = dir.data() + at;
        const std::size_t name_length = le16(h + 28);
        // The header is followed by its name, extra field (length at 30) and comment (length at
        // 32).
        const std::size_t rest = name_length + le16(h + 30) + le16(h + 32);
        if (at + kCentralHeader + rest > dir.size()) return std::nullopt;
        ZipEntry e;
        e.name.assign(reinterpret_cast<const char*>(h + kCentralHeader), name_length);
        e.flags = le16(h + 8);
        e.method = le16(h + 10);
        e.crc = le32(h + 16);
        e.packed_size = le32(h + 20);
        e.size = le32(h + 24);
        e.local_offset = le32(h + 42);
        // Each member must begin before the directory, whose offset later bounds all member data
        // as `members_end`.
        if (e.local_offset >= dir_offset) return std::nullopt;
        zip.entries_.push_back(std::move(e));
        at += kCentralHeader + rest;
    }
    return zip;
}

std::optional<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
    if (!is_regular(path)) return std::nullopt;
    // Held by a shared_ptr so that every copy of the reader keeps the file open; it closes once
    // the last copy is gone.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f != nullptr) std::fclose(f);
    });
    if (!file) return std::nullopt;
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return read(length, [file](std::uint64_t offset, std::span<std::uint8_t> out) {
        // Each read seeks first, and a short read counts as a failure.
        return ::fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(out.data(), 1, out.size(), file.get()) == out.size();
    });
}

const ZipEntry* ZipArchive::find(std::string_view name) const {
    // Linear search; with duplicate names the first entry wins.
    for (const ZipEntry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

std::optional<std::string> ZipArchive::member(std::string_view name, std::size_t most) const {
    const ZipEntry* entry = find(name);
    // The declared size is checked first; unpack still stops any output beyond `most`.
    if (entry == nullptr || entry->size > most) return std::nullopt;
    std::string bytes;
    bytes.reserve(entry->size);
    const auto keep = [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    };
    // Any result other than Whole, including a size or CRC mismatch, gives no bytes.
    if (unpack(read_at_, directory_offset_, *entry, most, keep) != Unpacked::Whole) return std::nullopt;
    return bytes;
}

bool ZipArchive::member_holds(std::string_view name, std::string_view needle, std::size_t most) const {
    const ZipEntry* entry = find(name);
    if (entry == nullptr || needle.empty()) return false;
    // The end of the piece before, so that a needle cut in two is found.
    std::string window;
    bool found = false;
    const auto search = [&](std::string_view piece) {
        window.append(piece);
        found = window.find(needle) != std::string::npos;
        // Keeps the last needle.size() - 1 bytes. With needle "abc", the pieces "xa" and "bcy"
        // join into "xabcy", where it is found.
        window.erase(0, window.size() - std::min(window.size(), needle.size() - 1));
        // Returning false stops unpacking as soon as the needle is found.
        return !found;
    };
    unpack(read_at_, directory_offset_, *entry, most, search);
    // `found` reflects only the bytes seen; what unpack returned is not consulted.
    return found;
}

}  // namespace kivro::transfer
