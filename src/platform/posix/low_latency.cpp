// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/low_latency.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>

namespace kivro::platform::posix {

namespace {

// The first word of a sysfs attribute; empty when it cannot be read.
std::string read_attribute(const std::string& path) {
    std::ifstream in(path);
    std::string value;
    in >> value;
    return value;
}

bool write_attribute(const std::string& path, const std::string& value) {
    // O_TRUNC as a shell redirection does it; sysfs takes the value either way.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    ::close(fd);
    return ok;
}

}  // namespace

LowLatency::LowLatency(SerialDriver& driver, std::string sysfs) : driver_(driver), sysfs_(std::move(sysfs)) {}

void LowLatency::apply(int fd) {
    old_flags_.reset();
    timer_path_.clear();
    old_timer_.clear();
    timer_lowered_ = false;

    // The timer's value is noted first: some drivers lower it themselves
    // when they get the flag, and closing must give back the value from before.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        const std::string path = sysfs_ + "/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                                 std::to_string(minor(st.st_rdev)) + "/device/latency_timer";
        old_timer_ = read_attribute(path);
        if (!old_timer_.empty()) timer_path_ = path;
    }

    int flags = 0;
    if (driver_.get_flags(fd, flags) == 0 && (flags & ASYNC_LOW_LATENCY) == 0 &&
        driver_.set_flags(fd, flags | ASYNC_LOW_LATENCY) == 0)
        old_flags_ = flags;

    if (!timer_path_.empty() && read_attribute(timer_path_) != "1") timer_lowered_ = write_attribute(timer_path_, "1");
}

void LowLatency::restore(int fd) {
    if (old_flags_) driver_.set_flags(fd, *old_flags_);
    if (!timer_path_.empty() && (timer_lowered_ || old_flags_) && read_attribute(timer_path_) != old_timer_)
        write_attribute(timer_path_, old_timer_);
    old_flags_.reset();
    timer_path_.clear();
    timer_lowered_ = false;
}

}  // namespace kivro::platform::posix
