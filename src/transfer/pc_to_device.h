// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PC text file on its way into the device: the device bytes each text byte
// becomes, and how many device bytes the whole text makes. A 0 byte becomes
// the escape pair 0, 1. In text mode the PC's line ends go back to the device's:
// CR LF CR LF becomes one VT (0x0B), any other CR LF or lone CR one CR; in
// binary mode CR and LF pass as they are. A text read as UTF-8 gives each of
// its characters in its Windows-1252 form; a byte-order mark at its start is
// dropped.
#include <array>
#include <cstddef>
#include <cstdint>

#include "transfer/file_bytes.h"

namespace kivro::transfer {

inline constexpr std::uint8_t kCR = 0x0D;
inline constexpr std::uint8_t kLF = 0x0A;
inline constexpr std::uint8_t kVT = 0x0B;

// Produces the device bytes of a text, one text character (1 or 2 device bytes)
// at a time, so that a caller can place markers between characters but never
// inside an escape pair.
class PcToDevice {
public:
    // `binary`: binary transfer mode; `ansi`: the text is Windows-1252 and is
    // converted into the device code; `utf8` (with `ansi` only): the text is
    // UTF-8, read from its start. Whether a text is UTF-8 is the analysis's
    // decision (Utf8Scan).
    PcToDevice(FileBytes& in, bool binary, bool ansi, bool utf8 = false)
        : in_(in), binary_(binary), ansi_(ansi), utf8_(ansi && utf8), at_start_(utf8_) {}

    // The device bytes of the next text character into out[0] (and out[1]):
    // 1 or 2; 0 when the text has no more bytes. A character whose plain form
    // has several bytes ("->" for an arrow) gives them one call at a time.
    int next(std::uint8_t out[2]);

private:
    // The multi-byte character at the read position.
    void read_utf8_character(std::uint8_t& out);

    FileBytes& in_;
    bool binary_;
    bool ansi_;
    bool utf8_;
    bool at_start_;  // a byte-order mark may still come
    std::array<std::uint8_t, 2> rest_{};  // what is left of a plain form
    std::uint8_t rest_at_ = 0, rest_size_ = 0;
};

// Counts the device length of a text fed in pieces of any size. Gives exactly
// the number of bytes PcToDevice produces from the same text.
class DeviceLengthCounter {
public:
    explicit DeviceLengthCounter(bool binary) : binary_(binary) {}

    void feed(const std::uint8_t* data, std::size_t n);
    // The device length of everything fed, the text being at its end.
    std::int64_t finish() const;
    // The least device length any text beginning with what was fed can have:
    // a line-end group still open counts as if it ended as one VT. Never more
    // than finish() gives, however the text goes on; so a text is too long
    // for a limit as soon as this passes it, and not before.
    std::int64_t so_far() const { return bytes_ + zeros_ - saved_ - open_group_savings(); }

private:
    // After a CR: what of CR LF CR has been seen so far.
    enum class Run : std::uint8_t { None, Cr, CrLf, CrLfCr };
    bool step(std::uint8_t b);
    // Bytes of an open group that a VT would fold away: CR LF 1, CR LF CR 2.
    std::int64_t open_group_savings() const {
        return run_ == Run::CrLf ? 1 : run_ == Run::CrLfCr ? 2 : 0;
    }
    // The CR at data[at] in the plain state: the index after its group.
    std::size_t judge_cr(const std::uint8_t* data, std::size_t at, std::size_t n);
    // Counts the zeros and line-end groups of data[0, i) for the i it
    // returns (0 for a short piece), the plain state beginning at `next`;
    // sets `next` to the first byte after the groups judged.
    std::size_t count_wide(const std::uint8_t* data, std::size_t n, std::size_t& next);

    bool binary_;
    Run run_ = Run::None;
    std::int64_t bytes_ = 0;
    std::int64_t zeros_ = 0;
    std::int64_t saved_ = 0;  // bytes that line-end groups fold away
};

// Number of 0 bytes in data[0, n).
std::size_t count_zero_bytes(const std::uint8_t* data, std::size_t n);

}  // namespace kivro::transfer
