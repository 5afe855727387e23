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
#include <string_view>
#include <vector>

namespace kivro::platform {

struct ChildLimits {
    std::chrono::milliseconds time{60'000};
    // Standard output beyond this ends the child.
    std::size_t output_bytes = 16u << 20;
    // The child's data segment (its heap); 0: no limit.
    std::uint64_t memory_bytes = std::uint64_t{1} << 30;
};

// What a child may touch besides its standard input and output. The caller
// says what the child needs; the runner decides how it is held to that (in a
// sandbox, where one can be made).
struct ChildAccess {
    // The files it reads (absolute paths): in a sandbox the only files of the
    // user's it sees. An argument that is one of these paths exactly is given
    // the file's place there.
    std::vector<std::string> reads;
    // A folder of its own to write in, new for the run and removed after it;
    // it is also the child's home and temporary folder. kScratchFolder in an
    // argument or an environment entry stands for its path.
    bool scratch = false;
    // A file in that folder (a path within it) whose content is the child's
    // output, in place of what it writes to its standard output.
    std::string output_file;
};

inline constexpr std::string_view kScratchFolder = "{scratch}";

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
    ChildAccess access;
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

// Whether children run in a sandbox: no network, the system read-only, a
// folder of their own to write in, and of the user's files only those they
// read.
enum class ChildSandbox {
    NotOffered,    // the runner has none of its own (a test's stand-in)
    On,
    NotInstalled,  // bubblewrap is missing: children run as they are
    CannotRun,     // bubblewrap cannot make one here (no user namespaces): likewise
};

class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    // Runs the child to its end; never throws.
    virtual ChildResult run(const ChildRun& run) = 0;
    // Whether the children run in a sandbox; may try one out first.
    virtual ChildSandbox sandbox() { return ChildSandbox::NotOffered; }
};

}  // namespace kivro::platform
