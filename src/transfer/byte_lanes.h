// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sixteen bytes at a time (GCC and Clang vector extensions; plain SSE2 on x86).
// A comparison gives 0xFF in every lane where it holds and 0 elsewhere.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kivro::transfer {

using Lanes = std::uint8_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLanes = sizeof(Lanes);

inline Lanes load(const std::uint8_t* p) {
    Lanes v;
    std::memcpy(&v, p, kLanes);
    return v;
}

inline Lanes splat(std::uint8_t b) { return Lanes{} + b; }

inline bool any(Lanes v) {
    std::uint64_t half[2];
    std::memcpy(half, &v, sizeof half);
    return (half[0] | half[1]) != 0;
}

inline std::size_t sum(Lanes v) {
    std::size_t s = 0;
    for (std::size_t k = 0; k < kLanes; ++k) s += v[k];
    return s;
}

// Bit k set when the top bit of lane k is.
inline std::uint32_t lane_bits(Lanes v) {
    std::uint64_t half[2];
    std::memcpy(half, &v, sizeof half);
    std::uint32_t bits = 0;
    for (int h = 0; h < 2; ++h) {
        std::uint64_t x = half[h] & 0x8080808080808080ULL;
        if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
        // Gathers the eight top bits, byte k's into bit k of the top byte.
        bits |= static_cast<std::uint32_t>((x * 0x0002040810204081ULL) >> 56) << (8 * h);
    }
    return bits;
}

}  // namespace kivro::transfer
