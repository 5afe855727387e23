// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reading UTF-8 one character at a time, strictly: overlong forms, surrogates
// and anything above U+10FFFF are ill-formed; and writing it.
namespace kivro::charset {

inline constexpr char32_t kByteOrderMark = 0xFEFF;

struct Utf8Char {
    enum class Status : std::uint8_t {
        Ok,          // a whole character
        Incomplete,  // a correct beginning that the end of the data cuts short
        IllFormed,
    };
    Status status = Status::IllFormed;
    char32_t cp = 0;  // Ok only
    // Bytes taken: the character's own for Ok; for the others the maximal
    // ill-formed part (at least 1), after which reading goes on.
    int length = 1;
};

// Bytes of a sequence that starts with `lead`: 1 for ASCII, 2 to 4 for a lead
// byte, 0 for a byte that never starts a character.
int utf8_sequence_length(std::uint8_t lead);

// The character at the start of data[0, n); n is at least 1.
Utf8Char read_utf8(const std::uint8_t* data, std::size_t n);

// Appends cp (at most U+10FFFF, no surrogate) in 1 to 4 bytes.
void append_utf8(std::string& out, char32_t cp);

}  // namespace kivro::charset
