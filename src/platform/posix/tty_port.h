// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that owns a serial device: opening it exclusively, raw 8N1
// without flow control, in low-latency mode where the driver offers it, the
// line speed, byte reads and writes that never block, and the modem lines.
// Plain POSIX, no event loop: the caller decides when to read and when to
// retry queued output (see pending_output()).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/low_latency.h"
#include "platform/posix/serial_driver.h"
#include "platform/serial_port.h"

namespace kivro::platform::posix {

// The speed of a settings text such as "115200,N,8,1" (bits per second), or
// nothing when the text is not "<speed>,N,8,1" with a speed the port supports.
std::optional<int> baud_from_settings(std::string_view settings);

// Why open() failed, for an errno of open(2) or of taking the lock.
PortOpen open_result_for_errno(int err);

// The status line's hint at the usual cause of a failed open(), in German;
// null where the system's own text says enough.
const char* open_failure_hint(PortOpen result);
// "<path>: <system text> (<hint>)", the hint naming the usual cause.
std::string open_error_text(const std::string& path, int err);

// Tells a symbolic link from one made anew at the same name.
struct LinkIdentity {
    std::uint64_t device = 0, inode = 0;
    std::int64_t changed_s = 0, changed_ns = 0;
    bool operator==(const LinkIdentity&) const = default;
};
// The identity of the symbolic link `path`; nothing when it is none.
std::optional<LinkIdentity> link_identity(const std::string& path);

class TtyPort {
public:
    // `driver` and `sysfs` (where sysfs is mounted) are the kernel's unless a
    // test plays them.
    explicit TtyPort(SerialDriver& driver = kernel_serial_driver(), std::string sysfs = "/sys");
    ~TtyPort();
    TtyPort(const TtyPort&) = delete;
    TtyPort& operator=(const TtyPort&) = delete;

    // Opens `path` exclusively at the speed of `settings`. On failure
    // last_error_text() tells why.
    PortOpen open(const std::string& path, std::string_view settings);
    // Closes, giving back the driver's latency settings as they were; output
    // still queued in this object is dropped.
    void close();
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& last_error_text() const { return error_text_; }

    // Changes the speed of the open port at once. False when the text is not
    // understood or the driver refused it; the old speed then stays.
    bool set_settings(std::string_view settings);

    enum class ReadStatus {
        Data,    // at least one byte
        Empty,   // nothing received yet
        HungUp,  // the other end is gone (unplugged adapter, closed pseudo-terminal)
        Closed,  // the port is not open
    };
    struct ReadResult {
        ReadStatus status;
        std::size_t count;
    };
    // Takes up to n received bytes; never blocks.
    ReadResult read_some(std::uint8_t* buf, std::size_t n);
    // The same, but when nothing has come it waits up to kBriefWait for the
    // first byte, in the one call. Empty when none came, also when the device
    // went away meanwhile (read_some() tells that).
    ReadResult read_briefly_waiting(std::uint8_t* buf, std::size_t n);
    bool read_byte(std::uint8_t& b);

    // Queues the bytes and hands the driver as many as it takes now. What it
    // does not take stays queued, in order, until flush_output() gets it out; no
    // byte is dropped unless the device is gone.
    void write(const std::uint8_t* data, std::size_t n);
    void write_byte(std::uint8_t b) { write(&b, 1); }
    // Hands queued output to the driver; true when nothing remains queued.
    bool flush_output();
    std::size_t pending_output() const { return out_.size() - out_pos_; }
    // Waits at most timeout_ms (poll, no spinning) until the queue is empty.
    bool drain_output(int timeout_ms);
    // Set when a write found the device gone; queued output was dropped then.
    bool write_failed() const { return write_failed_; }

    // Drops everything received and not yet read.
    void discard_input();

    // Whether the driver has modem lines at all; a pseudo-terminal has none.
    // Without them RTS writes are ignored (rts() then returns the last value
    // asked for) and CTS reads false.
    bool has_modem_lines() const { return modem_lines_; }
    bool rts() const;
    void set_rts(bool on);
    bool cts() const;
    SerialDriver& driver() const { return driver_; }

    // What opening did about low latency.
    const LowLatency& low_latency() const { return low_latency_; }

    // False once path() no longer leads to the open device: the node was
    // removed, or the name now leads to another device.
    bool still_at_path() const;

    // The open device is the far end of a pseudo-terminal.
    bool is_pseudo_terminal() const { return pseudo_terminal_; }
    // The symbolic link path() is, as it was when the port opened through it;
    // nothing when path() named the device's node itself.
    const std::optional<LinkIdentity>& link() const { return link_; }

private:
    bool apply_speed(int baud);
    PortOpen fail(int err, std::string text);

    SerialDriver& driver_;
    LowLatency low_latency_;
    int fd_ = -1;
    // A second descriptor of the device, without O_NONBLOCK, for the reads that
    // may wait: the flag belongs to the open file, and switching it to and fro
    // would cost two more calls a byte.
    int waiting_fd_ = -1;
    std::string path_;
    std::string error_text_;
    bool modem_lines_ = false;
    bool soft_rts_ = false;
    bool pseudo_terminal_ = false;
    std::optional<LinkIdentity> link_;
    bool write_failed_ = false;
    std::vector<std::uint8_t> out_;
    std::size_t out_pos_ = 0;
};

}  // namespace kivro::platform::posix
