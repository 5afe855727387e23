// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Zip files made by hand for tests: members stored as they are, packed
// (deflate, as Office and LibreOffice pack them), or given as a ready raw
// deflate stream (a zip bomb's member), and hostile variants.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kivro::test {

inline std::uint32_t crc32_of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

struct ZipMember {
    std::string name;
    std::string data;           // stored bytes, or the raw deflate stream
    bool deflated = false;      // data is a raw deflate stream of...
    std::uint32_t crc = 0;      // ...this CRC-32
    std::uint32_t size = 0;     // ...and this many bytes unpacked
};

inline ZipMember stored(std::string name, std::string data) {
    ZipMember m{std::move(name), std::move(data)};
    m.crc = crc32_of(m.data);
    m.size = static_cast<std::uint32_t>(m.data.size());
    return m;
}

inline ZipMember deflated(std::string name, const std::string& data) {
    ZipMember m = stored(std::move(name), data);
    uLongf packed_size = ::compressBound(static_cast<uLong>(data.size()));
    std::string packed(packed_size, '\0');
    ::compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    // zlib's stream without its two-byte header and its four-byte checksum
    // is the raw deflate stream a zip holds.
    m.data = packed.substr(2, packed_size - 6);
    m.deflated = true;
    return m;
}

// The zip's bytes; `comment` goes after the end record.
inline std::string zip_of(const std::vector<ZipMember>& members, const std::string& comment = {}) {
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string out, dir;
    for (const ZipMember& m : members) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t method = m.deflated ? 8 : 0;
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0);
        u16(out, method);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, m.crc);
        u32(out, static_cast<std::uint32_t>(m.data.size()));
        u32(out, m.size);
        u16(out, static_cast<std::uint32_t>(m.name.size()));
        u16(out, 0);
        out += m.name;
        out += m.data;

        u32(dir, 0x02014b50);
        u16(dir, 20);
        u16(dir, 20);
        u16(dir, 0);
        u16(dir, method);
        u16(dir, 0);
        u16(dir, 0x21);
        u32(dir, m.crc);
        u32(dir, static_cast<std::uint32_t>(m.data.size()));
        u32(dir, m.size);
        u16(dir, static_cast<std::uint32_t>(m.name.size()));
        u16(dir, 0);
        u16(dir, 0);
        u16(dir, 0);
        u16(dir, 0);
        u32(dir, 0);
        u32(dir, offset);
        dir += m.name;
    }
    const auto dir_offset = static_cast<std::uint32_t>(out.size());
    out += dir;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(members.size()));
    u16(out, static_cast<std::uint32_t>(members.size()));
    u32(out, static_cast<std::uint32_t>(dir.size()));
    u32(out, dir_offset);
    u16(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
    return out;
}

}  // namespace kivro::test
