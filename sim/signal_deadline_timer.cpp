// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/signal_deadline_timer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kivro::sim {

namespace {

// glibc keeps the real-time signals below SIGRTMIN for itself; nothing else in
// the program or the simulator uses real-time signals.
int deadline_signal() { return SIGRTMIN + 3; }

// The call under way in this thread, for the signal's handler.
struct CallUnderWay {
    volatile sig_atomic_t fd = -1;
    // The signal came; the next call looks at this before it begins.
    volatile sig_atomic_t went_off = 0;
    // The descriptor's flags before the handler made it non-blocking; -1 while it has not.
    volatile sig_atomic_t flags_before = -1;
};
[[gnu::tls_model("initial-exec")]] constinit thread_local CallUnderWay t_call;

// A signal that comes after the caller looked at the clock but before the
// call has begun would be lost and the call would block past its deadline.
// Before the call is under way the handler leaves a mark the call looks at;
// once it is, the handler makes the descriptor non-blocking, so that a call
// about to begin returns at once.
extern "C" void on_deadline(int) {
    t_call.went_off = 1;
    const int fd = t_call.fd;
    if (fd < 0) return;
    const int saved_errno = errno;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) t_call.flags_before = flags;
    t_call.fd = -1;
    errno = saved_errno;
}

void install_handler_once() {
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = on_deadline;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: a read of a terminal would be restarted
        return ::sigaction(deadline_signal(), &sa, nullptr) == 0;
    }();
    if (!installed) {
        std::fprintf(stderr, "sigaction: %s\n", std::strerror(errno));
        std::abort();
    }
}

// Thread ids come back after a thread has ended; these never do.
std::uint64_t this_thread_serial() {
    static std::atomic<std::uint64_t> next{1};
    thread_local const std::uint64_t serial = next++;
    return serial;
}

template <class Call>
ssize_t cut_short(int fd, Call call) {
    t_call.flags_before = -1;
    t_call.fd = fd;
    if (t_call.went_off) {
        // The signal came before the descriptor was marked (maybe a deadline
        // that passed just now, maybe an earlier one): the caller looks at the clock.
        t_call.fd = -1;
        t_call.went_off = 0;
        errno = EINTR;
        return -1;
    }
    const ssize_t n = call();
    const int saved_errno = errno;
    t_call.fd = -1;
    // A signal from now on is for a deadline that has passed: the next wait
    // arms the timer anew, as the lazy rule re-arms one that has passed.
    t_call.went_off = 0;
    if (t_call.flags_before >= 0) ::fcntl(fd, F_SETFL, static_cast<int>(t_call.flags_before));
    errno = saved_errno;
    return n;
}

}  // namespace

SignalDeadlineTimer::~SignalDeadlineTimer() {
    if (created_) ::timer_delete(timer_);
}

void SignalDeadlineTimer::aim_at_this_thread() {
    // A timer sends its signal to one thread, the one that waits: the link may
    // be made in one thread and used in another.
    if (created_ && thread_ == this_thread_serial()) return;
    if (created_) ::timer_delete(timer_);
    created_ = false;
    lazy_.clear();
    install_handler_once();
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = deadline_signal();
    ev._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) {
        std::fprintf(stderr, "timer_create: %s\n", std::strerror(errno));
        std::abort();
    }
    created_ = true;
    thread_ = this_thread_serial();
}

void SignalDeadlineTimer::arm_by(Time deadline, Time now) {
    aim_at_this_thread();
    if (const auto when = lazy_.arm_by(deadline, now)) ::timer_settime(timer_, TIMER_ABSTIME, &*when, nullptr);
}

ssize_t SignalDeadlineTimer::read(int fd, void* buf, std::size_t n) {
    return cut_short(fd, [&] { return ::read(fd, buf, n); });
}

ssize_t SignalDeadlineTimer::write(int fd, const void* buf, std::size_t n) {
    return cut_short(fd, [&] { return ::write(fd, buf, n); });
}

HoldDeadlineSignal::HoldDeadlineSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, deadline_signal());
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
}

HoldDeadlineSignal::~HoldDeadlineSignal() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace kivro::sim
