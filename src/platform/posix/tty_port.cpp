// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/tty_port.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>

#include "platform/serial_port.h"

namespace kivro::platform::posix {

namespace {

bool on_devpts(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == DEVPTS_SUPER_MAGIC;
}

speed_t speed_constant(int baud) {
    switch (baud) {
        case 1200: return B1200;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return B0;
    }
}

bool is_no_such_device(int err) {
    // EIO: the node exists but no hardware answers behind it, as with the
    // /dev/ttyS ports of a PC that lacks those UARTs.
    return err == ENOENT || err == ENODEV || err == ENXIO || err == ENOTDIR || err == EIO;
}

// The same device once more, through the open descriptor (not the name, which
// may lead elsewhere by now), before the port is made exclusive. Opened
// without waiting for a carrier, then switched to reads that wait. -1 when
// that fails: reads then never wait.
int open_waiting_descriptor(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int w = ::open(self.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (w < 0) return -1;
    const int flags = ::fcntl(w, F_GETFL);
    if (flags < 0 || ::fcntl(w, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(w);
        return -1;
    }
    return w;
}

}  // namespace

std::optional<int> baud_from_settings(std::string_view settings) {
    const auto comma = settings.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string_view rest = settings.substr(comma);
    if (rest != ",N,8,1" && rest != ",n,8,1") return std::nullopt;
    int baud = 0;
    const char* first = settings.data();
    const char* last = settings.data() + comma;
    const auto [end, ec] = std::from_chars(first, last, baud);
    if (ec != std::errc{} || end != last) return std::nullopt;
    if (speed_constant(baud) == B0) return std::nullopt;
    return baud;
}

const char* open_failure_hint(PortOpen result) {
    switch (result) {
        case PortOpen::NoSuchPort: return "Gerät nicht vorhanden";
        case PortOpen::Busy: return "Anschluss belegt, von einem anderen Programm geöffnet?";
        case PortOpen::AccessDenied: return "Gruppe dialout?";
        case PortOpen::Ok:
        case PortOpen::Other: break;
    }
    return nullptr;
}

PortOpen open_result_for_errno(int err) {
    if (is_no_such_device(err)) return PortOpen::NoSuchPort;
    if (err == EBUSY || err == EWOULDBLOCK) return PortOpen::Busy;
    if (err == EACCES || err == EPERM) return PortOpen::AccessDenied;
    return PortOpen::Other;
}

std::string open_error_text(const std::string& path, int err) {
    // A lock that is taken reports EWOULDBLOCK, whose text would mislead.
    if (err == EWOULDBLOCK) err = EBUSY;
    std::string text = path + ": " + std::strerror(err);
    if (const char* hint = open_failure_hint(open_result_for_errno(err))) return text + " (" + hint + ")";
    if (err == ENOTTY) return text + " (keine serielle Schnittstelle)";
    return text;
}

std::optional<LinkIdentity> link_identity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    return LinkIdentity{st.st_dev, st.st_ino, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

TtyPort::TtyPort(SerialDriver& driver, std::string sysfs) : driver_(driver), low_latency_(driver, std::move(sysfs)) {}

TtyPort::~TtyPort() { close(); }

PortOpen TtyPort::fail(int err, std::string text) {
    error_text_ = std::move(text);
    return open_result_for_errno(err);
}

PortOpen TtyPort::open(const std::string& path, std::string_view settings) {
    error_text_.clear();
    if (is_open()) {
        error_text_ = path_ + ": schon geöffnet";
        return PortOpen::Busy;
    }
    const auto baud = baud_from_settings(settings);
    if (!baud) {
        error_text_ = path + ": Einstellung \"" + std::string(settings) + "\" wird nicht unterstützt";
        return PortOpen::Other;
    }

    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        return fail(err, open_error_text(path, err));
    }
    int waiting_fd = -1;
    auto give_up = [&](int err) {
        if (waiting_fd >= 0) ::close(waiting_fd);
        ::close(fd);
        return fail(err, open_error_text(path, err));
    };
    if (!::isatty(fd)) return give_up(ENOTTY);
    // TIOCEXCL keeps other users out, but not root; the lock keeps out every
    // program that locks too, including a second copy of this one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return give_up(errno == EWOULDBLOCK ? EBUSY : errno);
    waiting_fd = open_waiting_descriptor(fd);
    ::ioctl(fd, TIOCEXCL);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return give_up(errno);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CRTSCTS | PARENB | CSTOPB | CSIZE);
    tio.c_cflag |= CS8;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // A read without O_NONBLOCK returns what has come, or waits for the first
    // byte up to VTIME tenths of a second. With O_NONBLOCK an empty line still
    // reports EAGAIN (VTIME is not 0), so a read of 0 bytes there means the
    // other end is gone.
    static_assert(kBriefWait.count() % 100 == 0 && kBriefWait.count() > 0);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = static_cast<cc_t>(kBriefWait.count() / 100);
    ::cfsetispeed(&tio, speed_constant(*baud));
    ::cfsetospeed(&tio, speed_constant(*baud));
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return give_up(errno);
    ::tcflush(fd, TCIFLUSH);

    low_latency_.apply(fd);
    int lines = 0;
    modem_lines_ = driver_.get_lines(fd, lines) == 0;
    soft_rts_ = modem_lines_ && (lines & TIOCM_RTS) != 0;
    pseudo_terminal_ = on_devpts(fd);
    link_ = link_identity(path);
    fd_ = fd;
    waiting_fd_ = waiting_fd;
    path_ = path;
    write_failed_ = false;
    out_.clear();
    out_pos_ = 0;
    return PortOpen::Ok;
}

void TtyPort::close() {
    if (fd_ < 0) return;
    low_latency_.restore(fd_);
    // The exclusive flag of a pseudo-terminal outlives our descriptor.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    if (waiting_fd_ >= 0) ::close(waiting_fd_);
    waiting_fd_ = -1;
    modem_lines_ = false;
    pseudo_terminal_ = false;
    link_.reset();
    out_.clear();
    out_pos_ = 0;
}

bool TtyPort::apply_speed(int baud) {
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return false;
    ::cfsetispeed(&tio, speed_constant(baud));
    ::cfsetospeed(&tio, speed_constant(baud));
    // TCSANOW: the link changes speed only after the device has echoed the
    // last byte at the old speed, and a drain could wait forever on a stalled line.
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool TtyPort::set_settings(std::string_view settings) {
    const auto baud = baud_from_settings(settings);
    if (!baud) return false;
    if (!is_open()) return true;
    flush_output();
    return apply_speed(*baud);
}

TtyPort::ReadResult TtyPort::read_some(std::uint8_t* buf, std::size_t n) {
    if (fd_ < 0) return {ReadStatus::Closed, 0};
    if (n == 0) return {ReadStatus::Empty, 0};
    for (;;) {
        const ssize_t r = ::read(fd_, buf, n);
        if (r > 0) return {ReadStatus::Data, static_cast<std::size_t>(r)};
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {ReadStatus::Empty, 0};
        // 0 bytes (hung up) or EIO (the other side of a pseudo-terminal closed).
        return {ReadStatus::HungUp, 0};
    }
}

TtyPort::ReadResult TtyPort::read_briefly_waiting(std::uint8_t* buf, std::size_t n) {
    if (fd_ < 0) return {ReadStatus::Closed, 0};
    if (waiting_fd_ < 0 || n == 0) return {ReadStatus::Empty, 0};
    const ssize_t r = ::read(waiting_fd_, buf, n);
    if (r > 0) return {ReadStatus::Data, static_cast<std::size_t>(r)};
    // 0: the time limit passed, or the device hung up; an error (a signal, the
    // far end of a pseudo-terminal closed): either way nothing came.
    return {ReadStatus::Empty, 0};
}

bool TtyPort::read_byte(std::uint8_t& b) { return read_some(&b, 1).status == ReadStatus::Data; }

void TtyPort::write(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0 || n == 0) return;
    out_.insert(out_.end(), data, data + n);
    flush_output();
}

bool TtyPort::flush_output() {
    while (fd_ >= 0 && out_pos_ < out_.size()) {
        const ssize_t r = ::write(fd_, out_.data() + out_pos_, out_.size() - out_pos_);
        if (r > 0) {
            out_pos_ += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
        // The device is gone: there is no wire left to keep the bytes for.
        write_failed_ = true;
        out_.clear();
        out_pos_ = 0;
    }
    if (out_pos_ == out_.size()) {
        out_.clear();
        out_pos_ = 0;
    } else if (out_pos_ >= 4096) {
        out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(out_pos_));
        out_pos_ = 0;
    }
    return pending_output() == 0;
}

bool TtyPort::drain_output(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!flush_output()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & POLLOUT) == 0) {
            // Hung up or in error without room to write: nothing to wait for.
            return flush_output();
        }
    }
    return true;
}

void TtyPort::discard_input() {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

bool TtyPort::rts() const {
    if (fd_ < 0 || !modem_lines_) return soft_rts_;
    int lines = 0;
    if (driver_.get_lines(fd_, lines) != 0) return soft_rts_;
    return (lines & TIOCM_RTS) != 0;
}

void TtyPort::set_rts(bool on) {
    soft_rts_ = on;
    if (fd_ < 0 || !modem_lines_) return;
    driver_.change_lines(fd_, TIOCM_RTS, on);
}

bool TtyPort::cts() const {
    if (fd_ < 0 || !modem_lines_) return false;
    int lines = 0;
    if (driver_.get_lines(fd_, lines) != 0) return false;
    return (lines & TIOCM_CTS) != 0;
}

bool TtyPort::still_at_path() const {
    if (fd_ < 0) return false;
    struct stat open_dev {}, named {};
    if (::fstat(fd_, &open_dev) != 0 || ::stat(path_.c_str(), &named) != 0) return false;
    return named.st_rdev == open_dev.st_rdev && named.st_ino == open_dev.st_ino && named.st_dev == open_dev.st_dev;
}

}  // namespace kivro::platform::posix
