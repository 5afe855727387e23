#pragma once
// The link's serial port on Linux: the tty module for the device, the port map
// for the port number, and Qt's event loop for the receive event.
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/posix/tty_port.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace kivro::platform::qt {

class QtSerialPort : public SerialPort {
public:
    // The store names the device of each port number (see posix/port_map.h).
    explicit QtSerialPort(const SettingsStore& store);
    ~QtSerialPort() override;

    void set_port_number(int n) override { port_number_ = n; }
    int port_number() const override { return port_number_; }
    void set_settings(std::string_view settings) override;

    int open() override;
    void close() override;
    bool is_open() const override { return tty_.is_open(); }
    std::string last_error_text() const override { return error_text_; }

    void write_byte(std::uint8_t b) override;
    bool read_byte(std::uint8_t& b) override;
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
    // The device went away while open (unplugged, or the far end of a
    // pseudo-terminal closed); reception stays off until the port is reopened.
    bool hung_up() const { return hung_up_; }

private:
    // Bytes the link has not taken yet are kept here; beyond this many the
    // notifier rests and the driver keeps the rest.
    static constexpr std::size_t kMaxBuffered = 4096;

    void on_readable();
    // Moves what the driver holds into rx_; true when anything new arrived.
    bool fill();
    void on_writable();
    void poll_cts();
    void raise_event();
    void update_read_notifier();

    const SettingsStore& store_;
    posix::TtyPort tty_;
    int port_number_ = 1;
    std::string settings_ = "9600,N,8,1";
    std::string error_text_;

    std::deque<std::uint8_t> rx_;
    bool hung_up_ = false;
    std::unique_ptr<QSocketNotifier> read_notifier_;
    std::unique_ptr<QSocketNotifier> write_notifier_;
    QTimer cts_timer_;
    bool last_cts_ = false;

    std::function<void()> on_event_;
    bool in_handler_ = false;
    int dispatch_depth_ = 0;  // inside one of our own notifier or timer slots
    bool event_again_ = false;
};

}  // namespace kivro::platform::qt
