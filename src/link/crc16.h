// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace kivro::link {

// CRC-16 with polynomial 0x1021, register from 0, MSB first, no reflection and
// no final XOR, in its bit-serial form: data enters at the low end, so after a
// message and two zero bytes the register holds the message's CRC, and after a
// message followed by its CRC (high byte first) it holds 0.
class Crc16 {
public:
    void reset() { reg_ = 0; }
    std::uint16_t update(std::uint8_t b) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (reg_ & 0x8000u) != 0;
            reg_ = static_cast<std::uint16_t>((reg_ << 1) | ((b >> bit) & 1u));
            if (top) reg_ ^= 0x1021u;
        }
        return reg_;
    }
    std::uint16_t value() const { return reg_; }

private:
    std::uint16_t reg_ = 0;
};

}  // namespace kivro::link
