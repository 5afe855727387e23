// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/serial_driver.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace kivro::platform::posix {

namespace {

// Turns ioctl's 0 or -1 into 0 or errno; it must run straight after the ioctl, before anything
// else can change errno.
int result(int r) { return r == 0 ? 0 : errno; }

class KernelSerialDriver : public SerialDriver {
public:
    int get_flags(int fd, int& flags) override {
        serial_struct s{};
        if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return errno;
        flags = s.flags;
        return 0;
    }
    int set_flags(int fd, int flags) override {
        // The flags travel in the whole settings block; the rest stays as it is.
        serial_struct s{};
        // Reads the current block first, so that only the flags change when it is written back.
        if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return errno;
        s.flags = flags;
        return result(::ioctl(fd, TIOCSSERIAL, &s));
    }
    int get_lines(int fd, int& lines) override { return result(::ioctl(fd, TIOCMGET, &lines)); }
    int change_lines(int fd, int bits, bool on) override {
        // TIOCMBIS sets and TIOCMBIC clears the bits named in bits, leaving the other lines
        // unchanged.
        return result(::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits));
    }
    int wait_line_change(int fd, int mask) override {
        // TIOCMIWAIT takes the mask by value, not through a pointer.
        return result(::ioctl(fd, TIOCMIWAIT, static_cast<unsigned long>(mask)));
    }
};

}  // namespace

SerialDriver& kernel_serial_driver() {
    // One function-local instance, created on the first call and shared by every caller.
    static KernelSerialDriver driver;
    return driver;
}

}  // namespace kivro::platform::posix
