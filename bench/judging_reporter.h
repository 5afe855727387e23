// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects the mean time per benchmark for a verdict after the run: the
// process's CPU time (user and system: the file system's work counts) and the
// wall time, which on a shared machine also holds the time other programs had
// the processor. Each benchmark program says which one it judges by.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class JudgingReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double cpu_ms = 0, wall_ms = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            const double to_ms = 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto& t = times[r.benchmark_name()];
            t.cpu_ms = std::max(t.cpu_ms, r.GetAdjustedCPUTime() * to_ms);
            t.wall_ms = std::max(t.wall_ms, r.GetAdjustedRealTime() * to_ms);
        }
    }
    std::map<std::string, Times> times;
};
