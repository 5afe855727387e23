// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sixteen bytes at a time (GCC and Clang vector extensions; plain SSE2 on x86).
// A comparison gives 0xFF in every lane where it holds and 0 elsewhere.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    __m128i x;
    std::memcpy(&x, &v, sizeof x);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(x));
#else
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
#endif
}

// Thirty-two bytes at a time, for the loops that read whole files. On x86-64
// such a loop is compiled twice, for the baseline and for processors with
// AVX2 (where it takes half the steps), and the program picks the one that
// fits the processor when it starts; elsewhere once, as it is.
using WideLanes = std::uint8_t __attribute__((vector_size(32)));
inline constexpr std::size_t kWideLanes = sizeof(WideLanes);

inline std::size_t wide_sum(const WideLanes& v) {
    std::size_t s = 0;
    for (std::size_t k = 0; k < kWideLanes; ++k) s += v[k];
    return s;
}

// Bit k set when the top bit of byte k is.
inline std::uint32_t wide_bits(const WideLanes& v) {
    Lanes half[2];
    std::memcpy(half, &v, sizeof half);
    return lane_bits(half[0]) | lane_bits(half[1]) << 16;
}

// Whether the top bit of any byte is set (a comparison that holds somewhere).
inline bool any_top(const WideLanes& v) {
    Lanes half[2];
    std::memcpy(half, &v, sizeof half);
    return lane_bits(half[0] | half[1]) != 0;
}

// (Defined empty on the command line, the baseline build alone is made: so
// its code can be tested on a processor that would pick the other.)
#if defined(KIVRO_WIDE_LOOP)
#elif defined(__x86_64__) && defined(__linux__)
#define KIVRO_WIDE_LOOP __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KIVRO_WIDE_LOOP
#endif

}  // namespace kivro::transfer
