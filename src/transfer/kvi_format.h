// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The information file N.kvi that stands beside a document's text file N.kvr:
// a signature line, the device's 18-byte document header, the information data
// and one 5-byte record per marker (all numbers little-endian).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kivro::transfer {

inline constexpr std::string_view kKviSignature = "kivro-Informationsdatei\r\n";  // 25 bytes
inline constexpr std::size_t kKviHeaderOffset = 25;
inline constexpr std::size_t kHeaderSize = 18;
inline constexpr std::size_t kKviInfoOffset = kKviHeaderOffset + kHeaderSize;  // 43
inline constexpr std::size_t kMarkerRecordSize = 5;

// Offsets inside the 18-byte header.
inline constexpr std::size_t kHdrLength = 0;    // 4 bytes: device length
inline constexpr std::size_t kHdrB4 = 4;        // information size, low part
inline constexpr std::size_t kHdrB5 = 5;        // information size, high part
inline constexpr std::size_t kHdrDate = 10;     // day, month, year (16-bit)
inline constexpr std::size_t kHdrMode = 17;     // 0 copy, 1 save as fixed file

inline constexpr std::string_view kTempText = "kivrolink_temp.kvr";
inline constexpr std::string_view kTempInfo = "kivrolink_temp.kvi";

inline std::int32_t bytes_to_int32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}
inline void int32_to_bytes(std::int32_t v, std::uint8_t* out) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(u >> (8 * k));
}

}  // namespace kivro::transfer
