// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Low latency for a serial port. Every byte on the link waits for its
// confirmation before the next one goes, so each byte pays the time the
// driver holds received bytes back: up to 16 ms for a common kind of USB
// adapter unless it is put into low-latency mode. On opening we ask the
// driver for low latency and set the adapter's latency timer to 1 ms where
// sysfs offers one we may write; on closing both go back to what they were.
// A pseudo-terminal, or a driver or file that refuses, is no error: the port
// works as before, only slower.
#include <optional>
#include <string>

#include "platform/posix/serial_driver.h"

namespace kivro::platform::posix {

class LowLatency {
public:
    // `sysfs` is where sysfs is mounted ("/sys"; a folder of a test's own).
    explicit LowLatency(SerialDriver& driver, std::string sysfs = "/sys");

    // For the device open on `fd`.
    void apply(int fd);
    // Gives back what apply() changed; `fd` is still open (or already hung up:
    // then the driver refuses and that is fine too).
    void restore(int fd);

    // What apply() achieved.
    bool driver_flag_set() const { return old_flags_.has_value(); }
    bool timer_lowered() const { return timer_lowered_; }

private:
    SerialDriver& driver_;
    std::string sysfs_;
    std::optional<int> old_flags_;  // set when we changed the driver's flags
    std::string timer_path_;        // the adapter's latency timer, when it has one
    std::string old_timer_;         // its value before we changed anything
    bool timer_lowered_ = false;
};

}  // namespace kivro::platform::posix
