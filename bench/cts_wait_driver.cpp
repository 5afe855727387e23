// SPDX-License-Identifier: GPL-3.0-or-later
// Wake-ups while the link waits for the device to toggle CTS (hardware
// handshake), and how soon a change of the line reaches the program. The port
// is the program's own (NotifiedTtyPort with Qt's event processing) on a
// pseudo-terminal; the modem lines are played here: this program stands in
// for ioctl(2) for the modem-line requests, which a pseudo-terminal refuses,
// so the port's code runs unchanged whichever version of it is linked in
// (bench/cts_wait.sh builds this file against the present tree and against an
// older one).
//
//   cts_wait_driver [seconds]
//
// Prints key=value lines:
//   wait_events_per_second       returns of the event processing's wait
//   context_switches_per_second  voluntary ones, all threads (each is a wake-up)
//   line_reads_per_second        reads of the modem lines
//   change_to_event_us_median, change_to_event_us_max
//                                from a change of CTS to the port's event
#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/qt_event_pump.h"
// The older tree named the port for its toolkit.
#if __has_include("platform/qt/notified_tty_port.h")
#include "platform/qt/notified_tty_port.h"
using Port = kivro::platform::qt::NotifiedTtyPort;
#else
#include "platform/qt/qt_serial_port.h"
using Port = kivro::platform::qt::QtSerialPort;
#endif
#include "recording_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// --- The modem lines ---------------------------------------------------------

std::atomic<int> g_lines{TIOCM_DSR};
std::atomic<unsigned> g_changes{0};
std::atomic<long> g_line_reads{0};
int g_change_pipe[2] = {-1, -1};

void toggle_cts() {
    g_lines ^= TIOCM_CTS;
    ++g_changes;
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_change_pipe[1], &c, 1);
}

// As the kernel does it: the wait sees only changes after it began, and a
// signal ends it.
int wait_for_change() {
    const unsigned start = g_changes;
    for (;;) {
        char buf[64];
        while (::read(g_change_pipe[0], buf, sizeof buf) > 0) {
        }
        if (g_changes != start) return 0;
        pollfd p{g_change_pipe[0], POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno == EINTR) {
            errno = EINTR;
            return -1;
        }
    }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    switch (request) {
        case TIOCMGET:
            ++g_line_reads;
            *static_cast<int*>(arg) = g_lines;
            return 0;
        case TIOCMBIS: g_lines |= *static_cast<int*>(arg); return 0;
        case TIOCMBIC: g_lines &= ~*static_cast<int*>(arg); return 0;
        case TIOCMIWAIT: return wait_for_change();
        default: return static_cast<int>(::syscall(SYS_ioctl, fd, request, arg));
    }
}

namespace {

long context_switches() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return r.ru_nvcsw;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    QCoreApplication app(argc, argv);
    if (::pipe2(g_change_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 2;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 2;

    kivro::test::MemorySettingsStore store;
    store.set("ports", "COM1", ::ptsname(master));
    Port port(store);
    kivro::platform::qt::QtEventPump pump;
    port.set_port_number(1);
    port.set_settings("115200,N,8,1");
    if (port.open() != kivro::platform::PortOpen::Ok) {
        std::fprintf(stderr, "cts_wait_driver: %s\n", port.last_error_text().c_str());
        return 2;
    }
    std::atomic<Clock::time_point> changed_at{Clock::now()};
    std::vector<double> delays_us;
    bool expecting = false;
    port.set_event_handler([&] {
        if (!expecting) return;
        expecting = false;
        delays_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - changed_at.load()).count());
    });

    // The link waits for a change of CTS that does not come.
    port.set_cts_watch(true);
    const long switches0 = context_switches();
    const long reads0 = g_line_reads;
    long wakeups = 0;
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        pump.wait_events();
        ++wakeups;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const long switches = context_switches() - switches0;
    const long reads = g_line_reads - reads0;

    // The device toggles CTS now and then: how soon does the port tell?
    constexpr int kChanges = 40;
    for (int i = 0; i < kChanges; ++i) {
        expecting = true;
        std::thread device([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(7000 + 311 * i));
            changed_at = Clock::now();
            toggle_cts();
        });
        const auto limit = Clock::now() + std::chrono::seconds(2);
        while (expecting && Clock::now() < limit) pump.wait_events();
        device.join();
    }
    port.set_cts_watch(false);
    port.close();

    std::sort(delays_us.begin(), delays_us.end());
    std::printf("seconds=%.2f\n", wall);
    std::printf("wait_events_per_second=%.1f\n", static_cast<double>(wakeups) / wall);
    std::printf("context_switches_per_second=%.1f\n", static_cast<double>(switches) / wall);
    std::printf("line_reads_per_second=%.1f\n", static_cast<double>(reads) / wall);
    std::printf("changes_seen=%zu of %d\n", delays_us.size(), kChanges);
    if (!delays_us.empty()) {
        std::printf("change_to_event_us_median=%.0f\n", delays_us[delays_us.size() / 2]);
        std::printf("change_to_event_us_max=%.0f\n", delays_us.back());
    }
    return delays_us.size() == kChanges ? 0 : 1;
}
