// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's serial port for the PollPump: the tty module of the program on a
// fixed device path (a pseudo-terminal in the tests and benchmarks).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/posix/tty_port.h"
#include "platform/serial_port.h"
#include "sim/poll_pump.h"

namespace kivro::sim {

class PollSerialPort : public platform::SerialPort, public PollSource {
public:
    PollSerialPort(PollPump& pump, std::string path);
    ~PollSerialPort() override;

    void set_port_number(int n) override { port_number_ = n; }
    int port_number() const override { return port_number_; }
    void set_settings(std::string_view settings) override;
    platform::PortOpen open() override;
    void close() override;
    bool is_open() const override { return tty_.is_open(); }
    std::string last_error_text() const override { return tty_.last_error_text(); }

    void write_byte(std::uint8_t b) override { tty_.write_byte(b); }
    bool read_byte(std::uint8_t& b) override;
    void discard_input() override;

    bool rts() const override { return tty_.rts(); }
    void set_rts(bool on) override { tty_.set_rts(on); }
    bool cts() const override { return tty_.cts(); }
    void set_cts_watch(bool on) override;
    void set_event_handler(std::function<void()> h) override { on_event_ = std::move(h); }

    bool hung_up() const { return hung_up_; }

    // PollSource
    int poll_fd() const override { return tty_.fd(); }
    short poll_events() const override;
    bool on_ready(short revents) override;
    int max_sleep_ms() const override;
    bool check() override;

private:
    // Beyond this many bytes not taken by the link, the driver keeps the rest.
    static constexpr std::size_t kMaxBuffered = 4096;
    // How often CTS is looked at while the link waits for it to change.
    static constexpr int kCtsPollMs = 2;

    PollPump& pump_;
    std::string path_;
    platform::posix::TtyPort tty_;
    int port_number_ = 1;
    std::string settings_ = "9600,N,8,1";
    std::deque<std::uint8_t> rx_;
    bool hung_up_ = false;
    bool cts_watch_ = false;
    bool last_cts_ = false;
    std::function<void()> on_event_;
};

}  // namespace kivro::sim
