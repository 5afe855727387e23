// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kivro::sim {

namespace {

// While nobody holds the PC's end the master reports a hang-up at once on
// every poll; this is how long we then rest before looking again.
constexpr int kHangUpRestMs = 10;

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
    const int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) return fail(sys_error("fcntl"), master);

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

void PtyLink::fill(std::int64_t deadline_ms) {
    pollfd p[2] = {{master_, POLLIN, 0}, {-1, POLLIN, 0}};
    int r;
    if (deadline_ms <= now_ms()) {
        r = ::poll(p, 1, 0);
    } else {
        alarm_.arm_by(t0_ + std::chrono::milliseconds(deadline_ms), std::chrono::steady_clock::now());
        p[1].fd = alarm_.fd();
        r = ::poll(p, 2, -1);
        if (r > 0 && (p[1].revents & POLLIN)) alarm_.gone_off();
    }
    if (r <= 0) return;  // time-out (or a signal: the caller looks at the clock)
    if (p[0].revents == 0) return;  // only the alarm
    if (p[0].revents & POLLIN) {
        std::uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            if (in_pos_ == in_.size()) {
                in_.clear();
                in_pos_ = 0;
            }
            in_.insert(in_.end(), buf, buf + n);
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    }
    // EIO or a hang-up: the PC's end is closed. That is "no data"; rest
    // instead of polling again at once.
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
    for (int tries = 0; tries < 2; ++tries) {
        const ssize_t n = ::write(master_, &b, 1);
        if (n == 1) return;
        if (n < 0 && errno == EINTR) {
            --tries;
            continue;
        }
        if (n < 0 && errno != EAGAIN) return;  // the PC's end is gone: the byte is lost, as on a cable
        // The PC does not read and the buffer is full: give it a second.
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 1000);
    }
}

void PtyLink::discard_input() {
    in_.clear();
    in_pos_ = 0;
    std::uint8_t buf[256];
    while (::read(master_, buf, sizeof buf) > 0) {
    }
}

bool PtyLink::wait_pc_rts_change(bool /*from*/, int timeout_ms) {
    // There is no RTS line to change.
    sleep_ms(timeout_ms);
    return false;
}

}  // namespace kivro::sim
