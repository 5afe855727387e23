// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another program run to its end as a child process: a converter that reads a
// document nobody vouches for. It gets its arguments as they stand (no shell),
// and limits on its time, its output and its memory, so that a child that
// hangs, floods or grows costs that one run and nothing else. The wait for it
// runs the program's event processing, as every other wait does.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kivro::platform {

struct ChildLimits {
    std::chrono::milliseconds time{60'000};
    // Standard output beyond this ends the child.
    std::size_t output_bytes = 16u << 20;
    // The child's data segment (its heap); 0: no limit.
    std::uint64_t memory_bytes = std::uint64_t{1} << 30;
};

struct ChildRun {
    // argv[0] is the program, looked up in PATH; the rest its arguments.
    std::vector<std::string> argv;
    // "NAME=value" entries that replace or add to the inherited environment.
    std::vector<std::string> env;
    // Written to the child's standard input, which is then closed.
    std::string input;
    ChildLimits limits;
    // Called about once a second while the child runs (a long wait keeps the
    // device user informed there); returning false ends the child at once.
    std::function<bool()> while_waiting;
};

enum class ChildEnd {
    Exited,         // ended by itself; see exit_code
    NotStarted,     // the program is not installed or could not be started
    Crashed,        // ended by a signal it did not ask for
    TimedOut,       // ran past limits.time and was ended
    TooMuchOutput,  // wrote more than limits.output_bytes and was ended
    Stopped,        // ended because while_waiting said so
};

struct ChildResult {
    ChildEnd end = ChildEnd::NotStarted;
    int exit_code = -1;   // Exited only
    int signal = 0;       // Crashed only, when known
    std::string output;   // standard output (up to the limit)
    std::string errors;   // the start of standard error
};

class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    // Runs the child to its end; never throws.
    virtual ChildResult run(const ChildRun& run) = 0;
};

}  // namespace kivro::platform
