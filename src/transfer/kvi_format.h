// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The information file N.kvi that stands beside a document's text file N.kvr:
// a signature line, the device's 18-byte document header, the information data
// and one 5-byte record per marker (all numbers little-endian).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "link/messages.h"

namespace kivro::transfer {

inline constexpr std::string_view kKviSignature = "kivro-Informationsdatei\r\n";  // 25 bytes
inline constexpr std::size_t kKviHeaderOffset = 25;
inline constexpr std::size_t kHeaderSize = link::DocumentHeader::kSize;
inline constexpr std::size_t kKviInfoOffset = kKviHeaderOffset + kHeaderSize;  // 43
inline constexpr std::size_t kMarkerRecordSize = 5;

inline constexpr std::string_view kTempText = "kivrolink_temp.kvr";
inline constexpr std::string_view kTempInfo = "kivrolink_temp.kvi";

// Marker records and the header's length field hold their numbers as the
// blocks do.
using link::bytes_to_int32;
using link::int32_to_bytes;

}  // namespace kivro::transfer
