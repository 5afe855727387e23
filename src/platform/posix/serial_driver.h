// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calls on an open serial device beyond reading, writing and its line
// settings: the driver's serial flags (for low latency) and the modem lines.
// A pseudo-terminal, or a driver that lacks one of them, refuses it with an
// errno (ENOTTY, EINVAL; EACCES for a flag the user may not change). Tests put
// a driver of their own in place of the kernel's.
namespace kivro::platform::posix {

class SerialDriver {
public:
    virtual ~SerialDriver() = default;
    // Each returns 0, or the errno the driver refused with.
    // The flags word of the driver's serial settings (ASYNC_LOW_LATENCY...).
    virtual int get_flags(int fd, int& flags) = 0;
    virtual int set_flags(int fd, int flags) = 0;
    // The modem lines as TIOCM_* bits; setting or clearing some of them.
    virtual int get_lines(int fd, int& lines) = 0;
    virtual int change_lines(int fd, int bits, bool on) = 0;
    // Blocks until one of the lines in `mask` changes. Ends early with EINTR
    // when the thread gets a signal, and with EIO when the device goes away.
    virtual int wait_line_change(int fd, int mask) = 0;
};

// The driver behind the device, reached by ioctl(2).
SerialDriver& kernel_serial_driver();

}  // namespace kivro::platform::posix
