// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's end of a pseudo-terminal, in real time. The PC opens the other
// end (the slave, /dev/pts/N) as if it were a serial port.
//
// A pseudo-terminal has no modem lines: RTS never changes and toggling CTS does
// nothing, so the hardware handshake fails by time-out on both sides. Only the
// software handshake can work here.
//
// The master blocks: a wait for a byte is one read(), which the deadline's
// signal cuts short (sim/signal_deadline_timer.h).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/device_link.h"
#include "sim/signal_deadline_timer.h"

namespace kivro::sim {

class PtyLink : public DeviceLink {
public:
    // A new pseudo-terminal whose slave is in raw mode. Null on failure, with
    // the reason in *error.
    static std::unique_ptr<PtyLink> create(std::string* error);
    ~PtyLink() override;
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // The path the PC opens.
    const std::string& slave_path() const { return slave_path_; }

    // The cable comes out: the pseudo-terminal closes and the PC's end hangs
    // up. Until plug(), nothing arrives and what the device sends is lost.
    void unplug();
    // The cable goes back in: a new pseudo-terminal, at a new slave_path().
    // False, with the reason in *error, when none could be had.
    bool plug(std::string* error);

    bool read_byte(std::uint8_t& b, int timeout_ms) override;
    void write_byte(std::uint8_t b) override;
    void discard_input() override;

    bool has_modem_lines() const override { return false; }
    void toggle_pc_cts() override {}
    bool pc_rts() override { return false; }
    bool wait_pc_rts_change(bool from, int timeout_ms) override;

    void sleep_ms(int ms) override;
    std::int64_t now_ms() override;

private:
    PtyLink() = default;
    // Moves what the PC sent into the buffer; waits until deadline_ms at most.
    void fill(std::int64_t deadline_ms);
    // What the PC sent, without waiting: -1 with EAGAIN when nothing is there,
    // 0 when its end hung up.
    ssize_t read_what_is_there(std::uint8_t* buf, std::size_t n);

    int master_ = -1;
    // Ends a read or write of the master at its time limit.
    SignalDeadlineTimer alarm_;
    // Our own descriptor of the slave. While it is open the master never sees
    // a hang-up, however often the PC closes and reopens its end, and the
    // slave keeps its raw mode in between.
    int slave_ = -1;
    std::string slave_path_;
    std::vector<std::uint8_t> in_;
    std::size_t in_pos_ = 0;
    const std::chrono::steady_clock::time_point t0_ = std::chrono::steady_clock::now();
};

}  // namespace kivro::sim
