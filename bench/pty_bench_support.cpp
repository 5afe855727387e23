/*
 * Builds the shared pieces of the pseudo-terminal drivers: their paired command-line options, a
 * stopwatch, and the PtyCore. create makes the pseudo-terminal first, because the core's port is
 * bound to its slave path at construction, then opens that port; connect is meant to run only on a
 * core that create returned.
 */
#include "pty_bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kivro::bench {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool parse_driver_args(int argc, char** argv, const char* program, DriverArgs& args) {
    // Options are read in pairs, so an option with no value after it is ignored: with argc 4,
    // argv[3] is never read.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--bytes") == 0)
            args.bytes = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            args.rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--mode") == 0)
            args.mode = argv[i + 1];
    }
    const std::string& m = args.mode;
    // atoll and atoi give 0 for non-numeric text, so "--bytes x" is rejected here.
    if (args.bytes <= 0 || args.rounds <= 0 || (m != "both" && m != "link" && m != "echo")) {
        std::fprintf(stderr, "usage: %s [--bytes N] [--rounds R] [--mode both|link|echo]\n", program);
        return false;
    }
    return true;
}

PtyCore::PtyCore(std::unique_ptr<sim::PtyLink> link) : pty(std::move(link)), port(pump, pty->slave_path()) {
    opt.sw_hs = true;
    // The handler captures this, so the core must stay where it was built; the private constructor
    // keeps it behind a unique_ptr.
    pump.set_tick_handler([this] { zeit.on_tick(); });
}

std::unique_ptr<PtyCore> PtyCore::create(const char* program) {
    std::string error;
    auto pty = sim::PtyLink::create(&error);
    if (!pty) {
        std::fprintf(stderr, "%s: no pseudo-terminal: %s\n", program, error.c_str());
        return nullptr;
    }
    std::unique_ptr<PtyCore> core(new PtyCore(std::move(pty)));
    if (core->port.open() != 0) {
        std::fprintf(stderr, "%s: %s\n", program, core->port.last_error_text().c_str());
        return nullptr;
    }
    return core;
}

bool PtyCore::connect() {
    return comm.connect_device() == link::Connection::Connected;
}

}  // namespace kivro::bench
