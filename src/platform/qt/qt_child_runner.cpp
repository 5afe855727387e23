// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_child_runner.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <optional>

namespace kivro::platform::qt {

namespace {

using namespace std::chrono_literals;

// The start of standard error is enough to tell the user why.
constexpr std::size_t kErrorBytes = 16 * 1024;
// How often while_waiting is called.
constexpr auto kWaitingEvery = 1s;
// A child that was sent SIGKILL ends at once; this only guards against one
// the kernel holds (a stuck disk).
constexpr auto kReapLimit = 5s;

// Starts from the parent's whole environment, then applies each change. An entry is split at its
// first '=' and sets or replaces that name, so "A=b=c" gives A the value "b=c". Entries without
// '=' are skipped.
QProcessEnvironment environment_for(const std::vector<std::string>& changes) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const std::string& entry : changes) {
        const auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        env.insert(QString::fromStdString(entry.substr(0, eq)), QString::fromStdString(entry.substr(eq + 1)));
    }
    return env;
}

}  // namespace

// An empty argv starts nothing and returns a default-constructed result.
ChildResult QtChildRunner::run(const ChildRun& r) {
    ChildResult result;
    if (r.argv.empty()) return result;

    QProcess child;
    child.setProgram(QFile::decodeName(QByteArray::fromStdString(r.argv[0])));
    QStringList args;
    for (std::size_t i = 1; i < r.argv.size(); ++i) args << QFile::decodeName(QByteArray::fromStdString(r.argv[i]));
    child.setArguments(args);
    child.setProcessEnvironment(environment_for(r.env));
    // Copied into a plain number so the child-side modifier captures only a value.
    const std::uint64_t memory = r.limits.memory_bytes;
    // Runs in the child between fork and exec: only calls that are safe there.
    child.setChildProcessModifier([memory] {
        ::setpgid(0, 0);
        // A crashing child leaves no core file.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        // Zero means no memory limit. Otherwise the soft and hard data limits are both set, so the
        // child cannot raise the limit again.
        if (memory > 0) {
            const rlimit data{static_cast<rlim_t>(memory), static_cast<rlim_t>(memory)};
            ::setrlimit(RLIMIT_DATA, &data);
        }
    });

    bool over_limit = false;
    bool ended = false;
    bool failed_to_start = false;
    // Output is kept only up to output_bytes. With a limit of 100, 90 kept and a 20-byte piece
    // arriving, 110 > 100 sets over_limit and drops the piece. Later pieces are still read, so the
    // pipe keeps draining, but they are dropped; the loop then ends the child.
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray piece = child.readAllStandardOutput();
        if (over_limit) return;
        if (result.output.size() + static_cast<std::size_t>(piece.size()) > r.limits.output_bytes) {
            over_limit = true;
            return;
        }
        result.output.append(piece.constData(), static_cast<std::size_t>(piece.size()));
    });
    QObject::connect(&child, &QProcess::readyReadStandardError, [&] {
        const QByteArray piece = child.readAllStandardError();
        // Standard error is cut off, not treated as a failure. With 16380 bytes kept, room is 4,
        // so only 4 bytes of a 10-byte piece are added; once full, room is 0.
        const std::size_t room = kErrorBytes - std::min(kErrorBytes, result.errors.size());
        result.errors.append(piece.constData(), std::min(room, static_cast<std::size_t>(piece.size())));
    });
    QObject::connect(&child, &QProcess::finished, [&] { ended = true; });
    QObject::connect(&child, &QProcess::errorOccurred, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) failed_to_start = true;
    });

    child.start(QIODevice::ReadWrite);
    if (!failed_to_start) {
        // Input goes only to a started child. Closing the write channel lets a child that reads
        // standard input see its end.
        if (!r.input.empty()) child.write(r.input.data(), static_cast<qint64>(r.input.size()));
        child.closeWriteChannel();
    }

    // There are two deadlines: the time limit, and the next while_waiting call every
    // kWaitingEvery. Each wait sleeps until the earlier one or until an event arrives.
    const auto deadline = pump_.now() + r.limits.time;
    auto next_call = pump_.now() + kWaitingEvery;
    std::optional<ChildEnd> cut_short;
    while (!ended && !failed_to_start) {
        if (over_limit) {
            cut_short = ChildEnd::TooMuchOutput;
            break;
        }
        const auto now = pump_.now();
        if (now >= deadline) {
            cut_short = ChildEnd::TimedOut;
            break;
        }
        if (now >= next_call) {
            next_call = now + kWaitingEvery;
            // While_waiting returning false asks for the child to be stopped.
            if (r.while_waiting && !r.while_waiting()) {
                // The call may have taken a while: a child that ended meanwhile counts as ended.
                if (!ended) cut_short = ChildEnd::Stopped;
                break;
            }
        }
        pump_.wait_events_until(std::min(deadline, next_call));
    }
    // Qt's error string replaces whatever standard error was collected.
    if (failed_to_start) {
        result.end = ChildEnd::NotStarted;
        result.errors = child.errorString().toStdString();
        return result;
    }
    if (cut_short && !ended) {
        const qint64 pid = child.processId();
        // The negative pid sends SIGKILL to the whole process group the modifier created, reaching
        // anything the child started.
        if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
        child.kill();
        // Reaping waits in the event processing for up to kReapLimit, then blocks without limit.
        const auto reap_by = pump_.now() + kReapLimit;
        while (!ended && pump_.now() < reap_by) pump_.wait_events_until(reap_by);
        if (!ended) child.waitForFinished(-1);
    }
    // Output may have crossed the limit in the same events that ended the child.
    if (!cut_short && over_limit) cut_short = ChildEnd::TooMuchOutput;
    if (cut_short) {
        result.end = *cut_short;
        // Partial output is never returned when the limit was crossed.
        if (result.end == ChildEnd::TooMuchOutput) result.output.clear();
        return result;
    }
    // What the child wrote just before it ended.
    const QByteArray rest = child.readAllStandardOutput();
    // The final read is held to the same output limit.
    if (result.output.size() + static_cast<std::size_t>(rest.size()) > r.limits.output_bytes) {
        result.end = ChildEnd::TooMuchOutput;
        result.output.clear();
        return result;
    }
    result.output.append(rest.constData(), static_cast<std::size_t>(rest.size()));
    if (child.exitStatus() == QProcess::CrashExit) {
        result.end = ChildEnd::Crashed;
        result.signal = child.exitCode();  // Qt gives the signal there
        return result;
    }
    // A normal exit: the child's own exit code is passed on.
    result.end = ChildEnd::Exited;
    result.exit_code = child.exitCode();
    return result;
}

}  // namespace kivro::platform::qt
