// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a file before it is sent (check_file), timed: reads and
// scans the whole file, running the event processing between pieces as the
// program does. One analysis per run, so that bench/check_file.sh can time it
// side by side with `cat file > /dev/null` under the same process start.
//
//   check_file_driver FILE [--binary] [--rounds N]
//
// Prints "key=value" lines: kind, size, whether the text is read as UTF-8,
// the seconds of the best round and the CPU seconds of the least busy round
// (steadier than the clock on a loaded machine).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/posix/system_clock.h"
#include "sim/poll_pump.h"
#include "transfer/document_files.h"

using namespace kivro;

namespace {
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: check_file_driver FILE [--binary] [--rounds N]\n");
        return 2;
    }
    const std::string file = argv[1];
    int rounds = 1;
    settings::Options opt;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--binary") == 0) opt.switch_binary = true;
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::atoi(argv[++i]);
    }

    // The program's surroundings without a device: nothing is spoken.
    sim::PollPump pump;
    platform::posix::SystemClock clock;
    link::StopRequest stop;
    link::LinkClock link_clock(pump, clock);
    transfer::DocumentFiles docs(transfer::ScanContext{link_clock, opt, stop}, {});

    double best = 1e9, best_cpu = 1e9;
    transfer::FileCheck r;
    for (int i = 0; i < rounds; ++i) {
        docs.restart_wait_note();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_seconds();
        r = docs.check_file(file);
        best_cpu = std::min(best_cpu, cpu_seconds() - c0);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("kind=%d\nsize=%d\nutf8=%d\ntoo_large=%d\nseconds=%.6f\ncpu_seconds=%.6f\n", static_cast<int>(r.kind),
                r.size, r.utf8 ? 1 : 0, r.too_large ? 1 : 0, best, best_cpu);
    return r.kind == transfer::FileKind::Unusable ? 1 : 0;
}
