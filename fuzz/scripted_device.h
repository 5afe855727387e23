// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device on the other end of the serial line that sends a given list of
// blocks, one after each block the PC sends it, in software handshake: it
// echoes every byte the PC sends, waits for the PC's ready byte before it
// sends after receiving, and sends its own ready byte when it turns to
// receive. Everything happens at once, in the PC's own calls; time moves
// only while the PC waits for a byte that does not come (straight to the
// wait's deadline, or 50 ms for a wait without one), so the PC's time limits
// pass in no time once the device has nothing more to say.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/event_pump.h"
#include "platform/serial_port.h"

namespace kivro::fuzz {

class ScriptedDevice : public platform::SerialPort, public platform::EventPump, public platform::Clock {
public:
    using Bytes = std::vector<std::uint8_t>;

    // `blocks`: whole blocks as they go on the wire (2 bytes, or 68 with the
    // checksum). The device has just received an ack (the PC sent last).
    void start(std::vector<Bytes> blocks);

    // SerialPort
    void set_port_number(int) override {}
    int port_number() const override { return 1; }
    void set_settings(std::string_view) override {}
    platform::PortOpen open() override { return platform::PortOpen::Ok; }
    void close() override {}
    bool is_open() const override { return true; }
    std::string last_error_text() const override { return {}; }
    void write_byte(std::uint8_t b) override;
    bool read_byte(std::uint8_t& b) override;
    void discard_input() override { to_pc_.clear(); }
    bool rts() const override { return false; }
    void set_rts(bool) override {}
    bool cts() const override { return false; }
    void set_cts_watch(bool) override {}
    void set_event_handler(std::function<void()> on_event) override { on_event_ = std::move(on_event); }

    // EventPump
    void do_events() override;
    void wait_events() override;
    void wait_events_until(Time deadline) override;
    Time now() const override { return now_; }

    // Clock
    double seconds_since_midnight() const override {
        return 12 * 3600.0 + std::chrono::duration<double>(now_.time_since_epoch()).count();
    }

private:
    enum class Mode { Receiving, AwaitingReadyByte, Sending, Silent };
    void next_block();

    std::vector<Bytes> blocks_;
    std::size_t next_ = 0;
    Mode mode_ = Mode::Silent;
    Bytes from_pc_;             // the block the PC is sending
    std::size_t echoes_due_ = 0;  // bytes of ours the PC has still to echo
    std::deque<std::uint8_t> to_pc_;
    Time now_{};
    std::function<void()> on_event_;
};

}  // namespace kivro::fuzz
