// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kivro::app {

namespace {

// One pipe per process, since a signal handler can reach no object; the read end is watched in the
// event loop.
int g_pipe[2] = {-1, -1};

// Only write() is called here; errno is restored so the interrupted code sees its own. The signal
// number goes through as one char, which holds SIGINT, SIGTERM and SIGHUP.
extern "C" void on_signal(int sig) {
    const int saved = errno;
    const char c = static_cast<char>(sig);
    // The pipe is non-blocking: with it full the byte is lost rather than the handler hanging.
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> on_quit, std::function<void()> on_abort)
    : StopSignals({{SIGINT, std::move(on_quit)}, {SIGTERM, on_abort}, {SIGHUP, on_abort}}) {}

StopSignals::StopSignals(std::vector<Action> actions) : actions_(std::move(actions)) {
    // If the pipe cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { on_readable(); });
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const Action& a : actions_) ::sigaction(a.signal, &sa, nullptr);
}

StopSignals::~StopSignals() {
    // Default actions are restored before the pipe closes, so a late signal does not write to a
    // closed descriptor.
    for (const Action& a : actions_) std::signal(a.signal, SIG_DFL);
    notifier_.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void StopSignals::on_readable() {
    char c;
    // Every pending byte is read, until the non-blocking read fails, so several signals between
    // two wake-ups each run their actions.
    while (::read(g_pipe[0], &c, 1) == 1) {
        for (const Action& a : actions_)
            if (a.signal == c) a.run();
    }
}

}  // namespace kivro::app
