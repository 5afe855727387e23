// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The link's serial port on Linux: the tty module for the device, the port map
// for the port number, and Qt's event loop for the receive event. A device
// that goes away closes the port, which then waits for it to come back and
// opens it again by itself (see PortState).
#include <QSocketNotifier>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/posix/port_map.h"
#include "platform/posix/tty_port.h"
#include "platform/qt/cts_watch.h"
#include "platform/qt/device_watch.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace kivro::platform::qt {

// Where the port finds its devices; the system's unless a test plays them.
struct PortSystem {
    posix::SerialDriver* driver = nullptr;  // null: the kernel's
    std::string sysfs = "/sys";
    std::string usb_adapters = posix::kUsbAdapterFolder;
};

class NotifiedTtyPort : public SerialPort {
public:
    // The store names the device of each port number (see posix/port_map.h).
    explicit NotifiedTtyPort(const SettingsStore& store, PortSystem system = {});
    ~NotifiedTtyPort() override;

    void set_port_number(int n) override { port_number_ = n; }
    int port_number() const override { return port_number_; }
    void set_device(const std::string& path) override { device_ = path; }
    void set_settings(std::string_view settings) override;

    // A port whose device is missing (PortOpen::NoSuchPort) is Gone from then on: it
    // opens by itself once the device is there.
    PortOpen open() override;
    void close() override;
    bool is_open() const override { return state_ == PortState::Open; }
    PortState state() const override { return state_; }
    bool comes_back_by_itself() const override { return comes_back_; }
    std::string stand_in_device() const override { return stand_in_; }
    std::string last_error_text() const override { return error_text_; }

    void write_byte(std::uint8_t b) override;
    bool read_byte(std::uint8_t& b) override;
    bool wait_briefly_for_bytes() override;
    void discard_input() override;

    bool rts() const override { return tty_.rts(); }
    void set_rts(bool on) override { tty_.set_rts(on); }
    bool cts() const override { return tty_.cts(); }
    void set_cts_watch(bool on) override;

    void set_event_handler(std::function<void()> on_event) override { on_event_ = std::move(on_event); }

    // Device path of the open port (empty when closed).
    const std::string& device_path() const { return tty_.path(); }
    // False on a pseudo-terminal: hardware handshake cannot work there.
    bool has_modem_lines() const { return tty_.has_modem_lines(); }
    const posix::TtyPort& tty() const { return tty_; }
    // True while a helper thread waits in the driver for CTS to change.
    bool cts_waits_in_driver() const { return cts_watch_.waits_in_driver(); }

private:
    // Bytes the link has not taken yet are kept here; beyond this many the
    // notifier rests and the driver keeps the rest.
    static constexpr std::size_t kMaxBuffered = 4096;

    // The device chosen for the port, else the one the store names for its
    // number; whether either names one (no stand-in is looked for then).
    std::string wanted_device() const;
    bool mapped() const;
    // Opens the port's device, or the only USB adapter in its place.
    PortOpen open_device();
    void start_io();
    void stop_io();
    // The device went away: closed, and watched until it is back.
    void device_gone();
    void watch_for_return();
    // Called by the device watch.
    void look_at_device();

    void on_readable();
    // One read of what the driver holds into rx_; true when anything arrived.
    bool fill();
    void on_writable();
    void raise_event();
    void update_read_notifier();

    const SettingsStore& store_;
    const PortSystem system_;
    posix::TtyPort tty_;
    int port_number_ = 1;
    std::string device_;
    std::string settings_ = "9600,N,8,1";
    std::string error_text_;
    PortState state_ = PortState::Closed;
    bool comes_back_ = true;
    // The link a pseudo-terminal was reached through, as it was (see device_gone()).
    std::optional<posix::LinkIdentity> gone_link_;
    std::string stand_in_;

    std::deque<std::uint8_t> rx_;
    // On the open device's descriptor; without one while the port is closed.
    QSocketNotifier read_notifier_{QSocketNotifier::Read};
    QSocketNotifier write_notifier_{QSocketNotifier::Write};
    CtsWatch cts_watch_;
    DeviceWatch device_watch_;

    std::function<void()> on_event_;
    bool in_handler_ = false;
    bool event_again_ = false;
};

}  // namespace kivro::platform::qt
