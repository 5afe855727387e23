// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/poll_serial_port.h"

#include <poll.h>

namespace kivro::sim {

// Construction registers this port with the pump and the destructor takes it off again, so the
// pump must outlive the port.
PollSerialPort::PollSerialPort(PollPump& pump, std::string path) : pump_(pump), path_(std::move(path)) {
    pump_.add(*this);
}

PollSerialPort::~PollSerialPort() { pump_.remove(*this); }

void PollSerialPort::set_settings(std::string_view settings) {
    // The text is kept so that a later open() uses it; an already open line gets it at once as
    // well.
    settings_ = std::string(settings);
    if (tty_.is_open()) tty_.set_settings(settings);
}

platform::PortOpen PollSerialPort::open() {
    const platform::PortOpen r = tty_.open(path_, settings_);
    // Only a successful open drops bytes left from the earlier session and clears the hang-up,
    // which lets poll_events() ask for input again.
    if (r == platform::PortOpen::Ok) {
        rx_.clear();
        hung_up_ = false;
    }
    return r;
}

void PollSerialPort::close() {
    tty_.close();
    rx_.clear();
}

bool PollSerialPort::read_byte(std::uint8_t& b) {
    // Only what the pump has collected: reading the driver here too would
    // cost a system call on every look at an empty line.
    if (rx_.empty()) return false;
    b = rx_.front();
    rx_.pop_front();
    return true;
}

void PollSerialPort::discard_input() {
    rx_.clear();
    tty_.discard_input();
}

void PollSerialPort::set_cts_watch(bool on) {
    cts_watch_ = on;
    // CTS is sampled here, so check() reports only changes that happen after the watch is switched
    // on.
    last_cts_ = tty_.cts();
}

short PollSerialPort::poll_events() const {
    // A closed or hung-up line asks for nothing. POLLIN is dropped once kMaxBuffered bytes wait
    // unread, which leaves further input in the driver until read_byte() drains rx_.
    if (!tty_.is_open() || hung_up_) return 0;
    short ev = 0;
    if (rx_.size() < kMaxBuffered) ev |= POLLIN;
    if (tty_.pending_output() > 0) ev |= POLLOUT;
    return ev;
}

bool PollSerialPort::on_ready(short revents) {
    // Pending output is flushed first, even on a call that then finds nothing to read.
    if (revents & POLLOUT) tty_.flush_output();
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return false;
    std::uint8_t buf[256];
    const auto r = tty_.read_some(buf, sizeof buf);
    if (r.status == platform::posix::TtyPort::ReadStatus::HungUp) {
        // The far end is gone; until the port is opened again nothing will come.
        hung_up_ = true;
        return false;
    }
    if (r.status != platform::posix::TtyPort::ReadStatus::Data) return false;
    rx_.insert(rx_.end(), buf, buf + r.count);
    if (on_event_) on_event_();
    return true;
}

// CTS changes are found by check() sampling the line, not by the descriptor, so a timed wake-up is
// asked for only while CTS is watched on a port with modem lines; otherwise -1.
int PollSerialPort::max_sleep_ms() const { return cts_watch_ && tty_.has_modem_lines() ? kCtsPollMs : -1; }

bool PollSerialPort::check() {
    if (!cts_watch_ || !tty_.has_modem_lines()) return false;
    const bool c = tty_.cts();
    if (c == last_cts_) return false;
    last_cts_ = c;
    if (on_event_) on_event_();
    return true;
}

}  // namespace kivro::sim
