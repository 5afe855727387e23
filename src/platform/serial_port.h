// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial line to the device, as the link layer sees it: one byte at a time,
// the RTS line written by us, the CTS line read, no flow control of its own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kivro::platform {

// What open() says: opened, or why not. NoSuchPort: the port number maps to
// no device; any other failure means the port exists but cannot be opened.
enum class [[nodiscard]] PortOpen : std::uint8_t { Ok, NoSuchPort, Busy, AccessDenied, Other };

// The longest a port's brief wait for bytes may hold the program without its
// event processing (the serial driver's finest time limit).
inline constexpr std::chrono::milliseconds kBriefWait{100};

// Open: the device is there. Closed: never opened, closed, or it would not
// open for another reason than a missing device. Gone: the device is missing,
// either since opening or because it went away while open (a hang-up, an I/O
// error, a failed write, its node removed); the port has closed itself,
// watches for the device to come back and then opens it again by itself,
// unless comes_back_by_itself() says it will not.
enum class PortState { Closed, Open, Gone };

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Port number 1 to 16; set while the port is closed.
    virtual void set_port_number(int n) = 0;
    virtual int port_number() const = 0;
    // The device to open for the port number, in place of the one the number
    // names (empty: that one again); set while the port is closed. A port
    // that plays its device itself has none to choose.
    virtual void set_device(const std::string& /*path*/) {}

    // "9600,N,8,1", "19200,N,8,1" or "115200,N,8,1"; may be set on an open port.
    virtual void set_settings(std::string_view settings) = 0;

    // Opens exclusively.
    virtual PortOpen open() = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    virtual PortState state() const { return is_open() ? PortState::Open : PortState::Closed; }
    // The device opened in place of the port's own missing one (the only USB
    // serial adapter present); empty when the port's own device is open.
    virtual std::string stand_in_device() const { return {}; }
    // While Gone: whether the port opens again by itself once the device is
    // back. False for a device whose name will next lead to another one, which
    // only the user can choose again.
    virtual bool comes_back_by_itself() const { return true; }
    // A human-readable reason for the last failed open() (device path, errno text).
    virtual std::string last_error_text() const = 0;

    // Writes one byte unchanged.
    virtual void write_byte(std::uint8_t b) = 0;
    // Takes one received byte if there is one; never blocks.
    virtual bool read_byte(std::uint8_t& b) = 0;
    // Waits for bytes the device is about to send, at most kBriefWait and in
    // one call, without the event processing: true when read_byte() has bytes
    // now. A link that confirms every byte before the next comes spends a wait
    // and a read on each; this is one call. A port that cannot wait so returns
    // false at once, and so does a port that got nothing (the usual wait then
    // finds out why).
    virtual bool wait_briefly_for_bytes() { return false; }
    // Drops everything received and not yet read.
    virtual void discard_input() = 0;

    virtual bool rts() const = 0;
    virtual void set_rts(bool on) = 0;
    virtual bool cts() const = 0;
    // While on, a change of CTS must raise the event handler (and wake the pump)
    // promptly; the link turns it on only while it waits for the device to
    // toggle CTS.
    virtual void set_cts_watch(bool on) = 0;

    // Called from the event processing when bytes have arrived, CTS changed,
    // or the state changed (the device went or came back). The implementation
    // must also wake a blocked EventPump::wait_events() then.
    virtual void set_event_handler(std::function<void()> on_event) = 0;
};

}  // namespace kivro::platform
