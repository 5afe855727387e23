// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/line_change_waiter.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>

namespace kivro::platform::posix {

namespace {

constexpr int kWakeSignal = SIGURG;

extern "C" void on_wake_signal(int) {}

void install_wake_handler() {
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = on_wake_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: the signal must end the driver's wait
        return ::sigaction(kWakeSignal, &sa, nullptr) == 0;
    }();
    (void)installed;
}

}  // namespace

LineChangeWaiter::LineChangeWaiter(SerialDriver& driver, int fd, int mask) : driver_(driver), fd_(fd), mask_(mask) {}

LineChangeWaiter::~LineChangeWaiter() {
    stop();
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool LineChangeWaiter::start() {
    if (thread_.joinable()) return true;
    if (wake_fd_ < 0) wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0) return false;
    install_wake_handler();
    stopping_ = false;
    failure_ = 0;
    finished_ = false;
    // The thread starts with every signal blocked, so that the program's
    // signals keep going to its own thread; it then lets in only the wake signal.
    sigset_t all, old;
    // The new thread inherits the mask in force when it is created, so every signal is blocked
    // here and restored for the calling thread right after.
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        // std::thread throws when no thread can be had; the exception is swallowed and start()
        // reports it through joinable() instead.
        thread_ = std::thread([this] { run(); });
    } catch (...) {
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread_.joinable();
}

void LineChangeWaiter::run() {
    sigset_t wake_only;
    sigemptyset(&wake_only);
    sigaddset(&wake_only, kWakeSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &wake_only, nullptr);
    while (!stopping_) {
        const int r = driver_.wait_line_change(fd_, mask_);
        if (stopping_) break;
        // EINTR while not stopping comes from a stray signal, so the wait simply begins again.
        if (r == EINTR) continue;
        if (r != 0) {
            // failure_ is stored before wake(), so whoever reads wake_fd() already sees the errno.
            failure_ = r;
            wake();
            break;
        }
        ++changes_;
        wake();
    }
    // finished_ is set under m_, so stop()'s predicate check and wait cannot miss the
    // notification.
    std::lock_guard lk(m_);
    finished_ = true;
    cv_.notify_all();
}

void LineChangeWaiter::wake() {
    const std::uint64_t one = 1;
    // The eventfd adds 1 to its counter, so several changes before a read make one readable state.
    [[maybe_unused]] const auto n = ::write(wake_fd_, &one, sizeof one);
}

void LineChangeWaiter::take_wakes() {
    if (wake_fd_ < 0) return;
    std::uint64_t count;
    // A single read returns the whole counter and resets it to zero; when it is already zero the
    // non-blocking descriptor fails with EAGAIN, and that is ignored.
    [[maybe_unused]] const auto n = ::read(wake_fd_, &count, sizeof count);
}

void LineChangeWaiter::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    std::unique_lock lk(m_);
    // The signal is sent again every 5 ms until run() has set finished_, so one that came before
    // the thread entered the wait is followed by another.
    while (!finished_) {
        ::pthread_kill(thread_.native_handle(), kWakeSignal);
        cv_.wait_for(lk, std::chrono::milliseconds(5), [this] { return finished_; });
    }
    lk.unlock();
    // The thread is joined only after it has announced its end, so join() does not block on a
    // pending wait.
    thread_.join();
}

}  // namespace kivro::platform::posix
