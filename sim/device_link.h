// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wire as the simulated device sees it. Implemented by the in-process fake
// pair (virtual time) and by a pseudo-terminal (real time).
#include <cstdint>

namespace kivro::sim {

class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    // Waits up to timeout_ms for one byte from the PC; false on time-out.
    virtual bool read_byte(std::uint8_t& b, int timeout_ms) = 0;
    virtual void write_byte(std::uint8_t b) = 0;
    // Drops what the PC sent and the device has not read.
    virtual void discard_input() = 0;

    // Hardware handshake lines. The device confirms a byte by toggling the PC's
    // CTS line and sees the PC's confirmations as changes of the PC's RTS line.
    virtual bool has_modem_lines() const = 0;
    virtual void toggle_pc_cts() = 0;
    virtual bool pc_rts() = 0;
    // Waits until the PC's RTS differs from `from`; false on time-out.
    virtual bool wait_pc_rts_change(bool from, int timeout_ms) = 0;

    virtual void sleep_ms(int ms) = 0;
    virtual std::int64_t now_ms() = 0;
};

}  // namespace kivro::sim
