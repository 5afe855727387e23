// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTimer>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/qt/qt_child_runner.h"
#include "platform/qt/qt_event_pump.h"
#include "temp_dir.h"

namespace kivro::platform::qt {
namespace {

using namespace std::chrono_literals;

// The real event processing, counting how often the runner sleeps in it.
class CountingPump : public EventPump {
public:
    // do_events passes straight through uncounted, so waits counts only the calls in which the
    // runner may sleep until an event or a deadline.
    void do_events() override { pump_.do_events(); }
    void wait_events() override {
        ++waits;
        pump_.wait_events();
    }
    // Counted like wait_events, so a runner that sleeps against a deadline adds to the same total
    // that TheWaitSleepsAndKeepsTheProgramAlive bounds.
    void wait_events_until(Time deadline) override {
        ++waits;
        pump_.wait_events_until(deadline);
    }
    Time now() const override { return pump_.now(); }
    // Public so a test can read it after run returns; it starts at zero, and each test builds its
    // own pump.
    int waits = 0;

private:
    QtEventPump pump_;
};

// Wraps the script in /bin/sh -c so tests can use redirection, kill $$ and background jobs; limits
// sits in the fourth slot of ChildRun's aggregate, after the input that the cat test passes in the
// third, and the other slots keep their defaults.
ChildRun shell(const std::string& script, ChildLimits limits = {}) {
    return ChildRun{{"/bin/sh", "-c", script}, {}, {}, limits, {}, {}};
}

// All cases share one runner, so nothing from one run may carry into the next; the exit code is
// compared only for Exited cases and the signal number only for Crashed ones.
TEST(QtChildRunner, EndsAndOutputsAsTheChildDid) {
    const struct {
        const char* script;
        ChildEnd end;
        int exit_code;
        int signal;
        const char* output;
        const char* errors;
    } cases[] = {
        {"printf 'Größe\\n'", ChildEnd::Exited, 0, 0, "Größe\n", ""},
        {"printf teil; echo kaputt >&2; exit 3", ChildEnd::Exited, 3, 0, "teil", "kaputt\n"},
        {"kill -SEGV $$", ChildEnd::Crashed, -1, SIGSEGV, "", ""},
        {"kill -ABRT $$", ChildEnd::Crashed, -1, SIGABRT, "", ""},
    };
    CountingPump pump;
    QtChildRunner runner(pump);
    for (const auto& c : cases) {
        const ChildResult r = runner.run(shell(c.script));
        EXPECT_EQ(r.end, c.end) << c.script;
        if (c.end == ChildEnd::Exited) {
            EXPECT_EQ(r.exit_code, c.exit_code) << c.script;
        } else {
            EXPECT_EQ(r.signal, c.signal) << c.script;
        }
        EXPECT_EQ(r.output, c.output) << c.script;
        EXPECT_EQ(r.errors, c.errors) << c.script;
    }
}

TEST(QtChildRunner, ArgumentsAndEnvironmentArriveAsTheyStandWithoutAShell) {
    CountingPump pump;
    QtChildRunner runner(pump);
    // The format <%s> is reused for each remaining argument, so every argument comes back wrapped
    // alone; a shell in between would expand $HOME, split at the blank and the semicolon and glob
    // the star.
    ChildRun run{{"/usr/bin/printf", "<%s>", "$HOME", "a b;c", "*", "-x", "Ü"}, {}, {}, {}, {}, {}};
    EXPECT_EQ(runner.run(run).output, "<$HOME><a b;c><*><-x><Ü>");

    ChildRun env = shell("printf '%s|%s' \"$KIVRO_ONE\" \"$LC_ALL\"");
    // The child must see both values exactly as given, including the blank inside the first one.
    env.env = {"KIVRO_ONE=eins zwei", "LC_ALL=C.UTF-8"};
    EXPECT_EQ(runner.run(env).output, "eins zwei|C.UTF-8");
}

TEST(QtChildRunner, AProgramNotInstalledDoesNotStart) {
    CountingPump pump;
    QtChildRunner runner(pump);
    // One bare name that is looked up on the search path and one absolute path; both must end as
    // NotStarted with no output.
    for (const char* program : {"kivro-no-such-converter", "/nonexistent/pandoc"}) {
        const ChildResult r = runner.run(ChildRun{{program, "x"}, {}, {}, {}, {}, {}});
        EXPECT_EQ(r.end, ChildEnd::NotStarted) << program;
        EXPECT_TRUE(r.output.empty());
    }
}

TEST(QtChildRunner, InputIsFedWhileTheOutputIsRead) {
    // More than any pipe holds in each direction: feeding first and reading
    // afterwards would stall both ends.
    std::string input;
    // 3u << 20 is 3 145 728 bytes; the loop stops at the first line that reaches that size, so the
    // input ends slightly above it.
    for (int i = 0; input.size() < (3u << 20); ++i) input += "Zeile " + std::to_string(i) + " mit ä\n";
    CountingPump pump;
    QtChildRunner runner(pump);
    ChildRun run{{"cat"}, {}, input, {}, {}, {}};
    const ChildResult r = runner.run(run);
    EXPECT_EQ(r.end, ChildEnd::Exited);
    // Comparing the sizes first gives a short message on failure; the full comparison inside
    // EXPECT_TRUE avoids printing both strings of several megabytes.
    EXPECT_EQ(r.output.size(), input.size());
    EXPECT_TRUE(r.output == input);
}

TEST(QtChildRunner, AChildPastItsTimeLimitIsEndedWithWhatItStarted) {
    test::TempDir dir;
    const std::string pid_file = dir.file("grandchild");
    CountingPump pump;
    QtChildRunner runner(pump);
    ChildLimits limits;
    // Long enough for the shell to start its grandchild on a loaded machine.
    limits.time = 3s;
    // A grandchild holding the output pipe open must not keep the wait going.
    const auto start = std::chrono::steady_clock::now();
    // $! is the pid of the backgrounded sleep, written to the file so the test can find it later;
    // the shell's wait keeps the child alive past the 3 s limit.
    const ChildResult r = runner.run(shell("sleep 60 & echo $! > '" + pid_file + "'; wait", limits));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.end, ChildEnd::TimedOut);
    // The lower bound shows the limit was waited out; the upper bound, far below sleep's 60 s,
    // shows that the grandchild's open output pipe did not hold the run.
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, 10s);
    pid_t grandchild = 0;
    // A missing or empty file leaves grandchild at 0, and the ASSERT then stops before /proc is
    // read.
    std::ifstream(pid_file) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // Killed with its group: gone, or a zombie waiting to be reaped, once the
    // kernel has delivered the signal.
    const auto state_of = [&] {
        std::string pid, comm, state;
        // The stat line begins with the pid, the command in parentheses and a one-letter state;
        // for sleep the command has no blank, so the third field is the state, and it is empty
        // once the process is gone.
        std::ifstream(std::string("/proc/") + std::to_string(grandchild) + "/stat") >> pid >> comm >> state;
        return state;
    };
    std::string state = state_of();
    // Polls every 20 ms for up to 10 s, since delivery of the signal and the change of state take
    // a moment.
    for (const auto end = std::chrono::steady_clock::now() + 10s;
         !(state.empty() || state == "Z") && std::chrono::steady_clock::now() < end; state = state_of())
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(state.empty() || state == "Z") << state;
}

TEST(QtChildRunner, FloodAndGreedAreCutOff) {
    CountingPump pump;
    QtChildRunner runner(pump);
    ChildLimits flood;
    flood.output_bytes = 1u << 20;
    // yes never stops by itself, so only the 1 048 576-byte limit can end this run, and the
    // partial output is not returned.
    const ChildResult r = runner.run(shell("yes 'Überflutung'", flood));
    EXPECT_EQ(r.end, ChildEnd::TooMuchOutput);
    EXPECT_TRUE(r.output.empty());

    // Exactly at the limit is still fine.
    const ChildResult at = runner.run(shell("head -c 1048576 /dev/zero", flood));
    EXPECT_EQ(at.end, ChildEnd::Exited);
    EXPECT_EQ(at.output.size(), 1u << 20);

    ChildLimits small_heap;
    // 64u << 20 is 64 MiB; the 30 s time limit is generous, so a TimedOut result would mean the
    // memory limit did nothing.
    small_heap.memory_bytes = 64u << 20;
    small_heap.time = 30s;
    // A string doubling without end: refused memory long before the time limit.
    const ChildResult greedy = runner.run(shell("awk 'BEGIN { s = \"x\"; while (1) s = s s }'", small_heap));
    EXPECT_NE(greedy.end, ChildEnd::TimedOut);
    // The exact end is left open, whether a crash or an error exit, as long as it is neither a
    // time-out nor a clean exit 0.
    EXPECT_FALSE(greedy.end == ChildEnd::Exited && greedy.exit_code == 0);
}

TEST(QtChildRunner, TheWaitSleepsAndKeepsTheProgramAlive) {
    CountingPump pump;
    QtChildRunner runner(pump);
    bool timer_fired = false;
    // This 200 ms timer fires only if the runner processes Qt events while it waits for the child.
    QTimer::singleShot(200, [&] { timer_fired = true; });
    int calls = 0;
    ChildRun run = shell("sleep 2.5; printf fertig");
    // Returning true lets the child go on; the count shows how often the runner calls back during
    // the run of about 2.5 s.
    run.while_waiting = [&] {
        ++calls;
        return true;
    };
    const ChildResult r = runner.run(run);
    EXPECT_EQ(r.end, ChildEnd::Exited);
    EXPECT_EQ(r.output, "fertig");
    EXPECT_TRUE(timer_fired);  // the window's events ran during the wait
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, 3);
    // One wake-up a second and one for the end, give or take: no spinning.
    EXPECT_LE(pump.waits, 12);
}

TEST(QtChildRunner, WhileWaitingCanEndTheChild) {
    CountingPump pump;
    QtChildRunner runner(pump);
    ChildRun run = shell("sleep 60");
    // Returning false at the first call stops the child, so the run ends as Stopped long before
    // sleep's 60 s.
    run.while_waiting = [] { return false; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run(run).end, ChildEnd::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace kivro::platform::qt
