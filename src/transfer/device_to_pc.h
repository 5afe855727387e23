// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's text as it arrives, turned into the PC's text file and the
// marker records of the information file, one byte at a time.
//
// In the device's byte stream a 0 byte opens a two-byte escape: 0,1 is a
// literal 0 of the text, 0,c (c from 2) is a marker with code c, which carries no
// text. In text mode a device CR becomes CR LF and a VT (two lines) CR LF CR LF;
// in binary mode both pass unchanged. The counter follows the byte positions of
// the stream as it goes back to the device: there the CR LF pairs of the text
// file pair up from the first of a run on, each two in a row becoming one VT.
// So in a run of CR LF pairs (a CR gives one, a VT two) the second of each two
// is not counted; markers do not break the run, as they leave nothing between
// the pairs in the text file. And a 0 that opens no complete sequence (one that
// another 0 follows, or the zeros that fill up the last block of a text shorter
// than announced) is not sent back, so it is not counted either.
#include <cstdint>
#include <vector>

namespace kivro::transfer {

class DeviceToPc {
public:
    // `ansi`: the text goes to the PC in Windows-1252; `utf8` (with `ansi`
    // only): and that in UTF-8, a character of one to three bytes per device
    // byte. The counter counts device bytes either way.
    DeviceToPc(bool binary, bool ansi, bool utf8 = false) : binary_(binary), ansi_(ansi), utf8_(ansi && utf8) {}

    // One byte of the device stream: its text (if any) is appended to `text`,
    // a marker record (position, 4 bytes little-endian, and code) to `markers`.
    void feed(std::uint8_t b, std::vector<std::uint8_t>& text, std::vector<std::uint8_t>& markers);

    // The position counter: the device length of what has been fed so far,
    // an escape sequence still open not included.
    std::int32_t position() const { return static_cast<std::int32_t>(counter_); }

private:
    bool binary_;
    bool ansi_;
    bool utf8_;
    bool escape_ = false;   // the last byte opened an escape sequence
    bool cr_run_ = false;   // the run of CR LF pairs so far has one unpaired (text mode)
    std::int64_t counter_ = 0;
};

}  // namespace kivro::transfer
