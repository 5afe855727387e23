// The core with its port open on a pseudo-terminal whose other end never
// answers: the device session retries the connection handshake for the whole run.
// Reports the CPU time it used per wall second and how long each handshake
// attempt took (its limit is t = 1000 units: 19 ticks of 50 ms, so between 900
// and 950 ms, and never more than one tick beyond).
//
//   idle_cpu_driver [seconds] [--hw]
//
// Prints "key=value" lines; bench/idle_cpu.sh runs it and judges.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/device_session.h"
#include "platform/posix/system_clock.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"
#include "sim/pty_link.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct CountingHost : kivro::core::SessionHost {
    std::vector<Clock::time_point> failed_attempts;
    int connected = 0;
    void show_status(const std::string& t) override {
        if (t == "PC wartet") failed_attempts.push_back(Clock::now());
    }
    void on_connected() override { ++connected; }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace kivro;
    double seconds = 10;
    bool hw = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hw") == 0)
            hw = true;
        else
            seconds = std::atof(argv[i]);
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: idle_cpu_driver [seconds] [--hw]\n");
        return 2;
    }

    std::string error;
    // The device's end stays open and silent: no hang-up, no answer.
    auto silent_device = sim::PtyLink::create(&error);
    if (!silent_device) {
        std::fprintf(stderr, "idle_cpu_driver: no pseudo-terminal: %s\n", error.c_str());
        return 2;
    }

    sim::PollPump pump;
    platform::posix::SystemClock clock;
    settings::Options opt;
    opt.sw_hs = !hw;
    link::StopRequest stop;
    link::Zeitsteuerung zeit(pump, clock);
    sim::PollSerialPort port(pump, silent_device->slave_path());
    if (port.open() != 0) {
        std::fprintf(stderr, "idle_cpu_driver: %s\n", port.last_error_text().c_str());
        return 2;
    }
    link::ByteLine line(port, zeit, stop);
    link::Serialcomm comm(line, opt);
    CountingHost host;
    core::DeviceSession session(comm, stop, pump, host);

    const auto t0 = Clock::now();
    const double cpu0 = cpu_seconds();
    const auto end = t0 + std::chrono::duration<double>(seconds);
    Clock::time_point last_tick = t0;
    double longest_tick_gap_ms = 0;
    pump.set_tick_handler([&] {
        const auto now = Clock::now();
        longest_tick_gap_ms = std::max(longest_tick_gap_ms, ms_between(last_tick, now));
        last_tick = now;
        zeit.on_tick();
        if (now >= end) stop.quit_flag = true;
    });
    session.run();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpu_seconds() - cpu0;

    // The first attempt starts with the run; each "PC wartet" ends one.
    std::vector<double> attempts;
    Clock::time_point from = t0;
    for (const auto& t : host.failed_attempts) {
        attempts.push_back(ms_between(from, t));
        from = t;
    }
    double lo = 0, hi = 0, sum = 0;
    if (!attempts.empty()) {
        lo = *std::min_element(attempts.begin(), attempts.end());
        hi = *std::max_element(attempts.begin(), attempts.end());
        for (double a : attempts) sum += a;
    }

    std::printf("handshake=%s\n", hw ? "hardware" : "software");
    std::printf("wall_seconds=%.3f\n", wall);
    std::printf("cpu_seconds=%.4f\n", cpu);
    std::printf("cpu_percent_of_one_core=%.3f\n", 100.0 * cpu / wall);
    std::printf("ticks=%llu\n", static_cast<unsigned long long>(pump.ticks()));
    std::printf("polls=%llu\n", static_cast<unsigned long long>(pump.polls()));
    std::printf("polls_per_second=%.1f\n", static_cast<double>(pump.polls()) / wall);
    std::printf("longest_tick_gap_ms=%.1f\n", longest_tick_gap_ms);
    std::printf("handshake_attempts=%zu\n", attempts.size());
    std::printf("attempt_ms_min=%.1f\n", lo);
    std::printf("attempt_ms_mean=%.1f\n", attempts.empty() ? 0.0 : sum / static_cast<double>(attempts.size()));
    std::printf("attempt_ms_max=%.1f\n", hi);
    std::printf("connected=%d\n", host.connected);
    return 0;
}
