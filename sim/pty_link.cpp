// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kivro::sim {

namespace {

// While nobody holds the PC's end a read of the master fails at once; this is
// how long we then rest before looking again.
constexpr int kHangUpRestMs = 10;
// How long a byte waits for room when the PC does not read, before it is lost.
constexpr int kFullBufferWaitMs = 1000;

std::string sys_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<PtyLink> PtyLink::create(std::string* error) {
    std::unique_ptr<PtyLink> link(new PtyLink());
    if (!link->plug(error)) return nullptr;
    return link;
}

bool PtyLink::plug(std::string* error) {
    unplug();
    auto fail = [&](std::string text, int fd1 = -1, int fd2 = -1) {
        if (error) *error = std::move(text);
        if (fd1 >= 0) ::close(fd1);
        if (fd2 >= 0) ::close(fd2);
        return false;
    };
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return fail(sys_error("posix_openpt"));
    if (::grantpt(master) != 0) return fail(sys_error("grantpt"), master);
    if (::unlockpt(master) != 0) return fail(sys_error("unlockpt"), master);
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0) return fail(sys_error("ptsname_r"), master);

    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return fail(sys_error(name), master);
    // Raw from the start: without this the line discipline would echo the
    // device's own bytes back to it until the PC sets the line up.
    termios tio{};
    if (::tcgetattr(slave, &tio) != 0) return fail(sys_error("tcgetattr"), master, slave);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(slave, TCSANOW, &tio) != 0) return fail(sys_error("tcsetattr"), master, slave);
    master_ = master;
    slave_ = slave;
    slave_path_ = name;
    return true;
}

void PtyLink::unplug() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
    in_.clear();
    in_pos_ = 0;
}

PtyLink::~PtyLink() { unplug(); }

std::int64_t PtyLink::now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0_).count();
}

void PtyLink::sleep_ms(int ms) {
    const std::int64_t end = now_ms() + ms;
    for (std::int64_t left = ms; left > 0; left = end - now_ms()) ::poll(nullptr, 0, static_cast<int>(left));
}

ssize_t PtyLink::read_what_is_there(std::uint8_t* buf, std::size_t n) {
    // The master blocks: read only when something is there.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) {
        errno = EAGAIN;
        return -1;
    }
    return (p.revents & POLLIN) ? ::read(master_, buf, n) : 0;  // 0: a hang-up
}

void PtyLink::fill(std::int64_t deadline_ms) {
    const std::int64_t left = deadline_ms - now_ms();
    if (master_ < 0) {  // unplugged: nothing can come
        if (left > 0) ::poll(nullptr, 0, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
        return;
    }
    std::uint8_t buf[256];
    ssize_t n;
    if (left <= 0) {
        n = read_what_is_there(buf, sizeof buf);  // no time left
    } else {
        alarm_.arm_by(t0_ + std::chrono::milliseconds(deadline_ms), std::chrono::steady_clock::now());
        n = alarm_.read(master_, buf, sizeof buf);
    }
    if (n > 0) {
        if (in_pos_ == in_.size()) {
            in_.clear();
            in_pos_ = 0;
        }
        in_.insert(in_.end(), buf, buf + n);
        return;
    }
    // The deadline's signal, maybe an earlier one: the caller looks at the clock.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // EIO or a hang-up: the PC's end is closed. That is "no data"; rest
    // instead of reading again at once.
    ::poll(nullptr, 0, static_cast<int>(std::clamp<std::int64_t>(deadline_ms - now_ms(), 0, kHangUpRestMs)));
}

bool PtyLink::read_byte(std::uint8_t& b, int timeout_ms) {
    const std::int64_t deadline = now_ms() + std::max(timeout_ms, 0);
    for (;;) {
        if (in_pos_ < in_.size()) {
            b = in_[in_pos_++];
            return true;
        }
        const std::int64_t left = deadline - now_ms();
        if (left < 0) return false;
        fill(deadline);
        if (in_pos_ == in_.size() && left == 0) return false;
    }
}

void PtyLink::write_byte(std::uint8_t b) {
    if (master_ < 0) return;  // unplugged: the byte is lost, as on a cable
    // When the PC does not read and the buffer is full, it gets a second.
    const std::int64_t give_up_ms = now_ms() + kFullBufferWaitMs;
    for (;;) {
        alarm_.arm_by(t0_ + std::chrono::milliseconds(give_up_ms), std::chrono::steady_clock::now());
        const ssize_t n = alarm_.write(master_, &b, 1);
        if (n == 1) return;
        // The PC's end is gone: the byte is lost, as on a cable.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) return;
        if (now_ms() >= give_up_ms) return;
    }
}

void PtyLink::discard_input() {
    in_.clear();
    in_pos_ = 0;
    if (master_ < 0) return;
    std::uint8_t buf[256];
    while (read_what_is_there(buf, sizeof buf) > 0) {
    }
}

bool PtyLink::wait_pc_rts_change(bool /*from*/, int timeout_ms) {
    // There is no RTS line to change.
    sleep_ms(timeout_ms);
    return false;
}

}  // namespace kivro::sim
