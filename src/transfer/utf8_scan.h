// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a PC text is to be read as UTF-8 on its way to the device, decided
// while the text is scanned for its device length, piece by piece.
//
// A text is read as UTF-8 when it is well-formed UTF-8 throughout and holds at
// least one multi-byte character (a byte-order mark at its start counts; it is
// dropped). Any other text is read byte by byte as Windows-1252. Both readings
// agree on every ASCII byte, line ends and 0 bytes included, and no multi-byte
// character holds an ASCII byte; so the UTF-8 reading differs only in that a
// character of n bytes gives the one to three bytes of its Windows-1252 form
// instead of n. The scan counts that difference.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kivro::transfer {

class Utf8Scan {
public:
    void feed(const std::uint8_t* data, std::size_t n);

    // After the last piece: the text is read as UTF-8.
    bool reads_as_utf8() const { return !ill_formed_ && carried_ == 0 && multibyte_; }
    // Device bytes the UTF-8 reading gives fewer than the Windows-1252 one.
    std::int64_t saved() const { return saved_; }
    // The most the UTF-8 reading can save on any text beginning with what was
    // fed (a character cut short by the end of the last piece may still save
    // all its bytes so far); 0 once the text cannot be UTF-8.
    std::int64_t most_saved() const { return ill_formed_ ? 0 : saved_ + static_cast<std::int64_t>(carried_); }

private:
    // A whole character of `length` bytes that began `at` bytes into the text.
    void take(char32_t cp, int length, std::uint64_t at);

    std::array<std::uint8_t, 4> carry_{};  // a character cut short by the end of a piece
    std::size_t carried_ = 0;
    std::uint64_t carry_at_ = 0;
    std::uint64_t fed_ = 0;
    std::int64_t saved_ = 0;
    bool ill_formed_ = false;
    bool multibyte_ = false;
};

}  // namespace kivro::transfer
