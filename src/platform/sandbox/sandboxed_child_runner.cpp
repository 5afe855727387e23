// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sandbox/sandboxed_child_runner.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/sandbox/scratch_folder.h"

namespace kivro::platform::sandbox {

namespace {

namespace fs = std::filesystem;

// The top folders of the system that programs find their libraries in.
std::vector<RootEntry> system_root() {
    std::vector<RootEntry> root;
    for (const char* name : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const fs::path path = fs::path("/") / name;
        std::error_code ec;
        if (fs::is_symlink(path, ec)) root.push_back({name, fs::read_symlink(path, ec).string()});
        else if (fs::is_directory(path, ec)) root.push_back({name, ""});
    }
    return root;
}

ChildResult not_started(std::string why) {
    ChildResult r;
    r.end = ChildEnd::NotStarted;
    r.errors = std::move(why);
    return r;
}

}  // namespace

SandboxedChildRunner::SandboxedChildRunner(ChildRunner& inner, std::vector<std::string> bubblewrap)
    : inner_(inner), bubblewrap_(std::move(bubblewrap)) {}

// The answer is worked out once and kept in sandbox_. root_ is filled before anything else because
// run_in copies it into every sandboxed call. The probe goes through run_in with no scratch
// folder, so it meets the same namespaces and binds a converter meets. Only an exit with code 0
// counts as On; any other end, such as bubblewrap refusing or the 10-second limit running out,
// gives CannotRun.
ChildSandbox SandboxedChildRunner::sandbox() {
    if (sandbox_) return *sandbox_;
    root_ = system_root();
    const std::string bwrap = bubblewrap_.empty() ? "" : program_path(bubblewrap_.front());
    const std::string probe = program_path("true");
    if (bwrap.empty()) {
        sandbox_ = ChildSandbox::NotInstalled;
        return *sandbox_;
    }
    // The sandbox a converter gets, around a program that does nothing.
    ChildRun run;
    // When "true" is not found in PATH, the fixed path is tried instead. A probe that cannot start
    // its program does not exit with 0, so it reads as CannotRun.
    run.argv = {probe.empty() ? "/usr/bin/true" : probe};
    run.limits.time = std::chrono::seconds(10);
    const ChildResult r = run_in(run, run.argv.front(), "", true);
    sandbox_ = r.end == ChildEnd::Exited && r.exit_code == 0 ? ChildSandbox::On : ChildSandbox::CannotRun;
    return *sandbox_;
}

// The first call to sandbox() runs the probe. Without access.scratch the child gets no folder.
// Otherwise a ScratchFolder lives for this call only: the output file is read out of it, and then
// it is removed with whatever the child left there when run returns.
ChildResult SandboxedChildRunner::run(const ChildRun& run) {
    if (run.argv.empty()) return not_started("nothing to run");
    // Looked up here: inside the sandbox a missing program would look like
    // bubblewrap failing.
    const std::string program = program_path(run.argv.front());
    if (program.empty()) return not_started(run.argv.front() + ": not found");
    const bool sandboxed = sandbox() == ChildSandbox::On;
    if (!run.access.scratch) return run_in(run, program, "", sandboxed);

    const ScratchFolder scratch;
    if (scratch.path().empty()) return not_started("no folder for the child");
    ChildResult r = run_in(run, program, scratch.path(), sandboxed);
    // The output file is read only for a child that exited by itself; any other end keeps the
    // inner runner's result as it is.
    if (run.access.output_file.empty() || r.end != ChildEnd::Exited) return r;
    std::string output;
    switch (scratch.read(run.access.output_file, run.limits.output_bytes, output)) {
        case ScratchFolder::Read::Ok: r.output = std::move(output); break;
        // A file over limits.output_bytes is never read. The end becomes TooMuchOutput, and the
        // output the child gave is dropped as well.
        case ScratchFolder::Read::TooLarge:
            r.end = ChildEnd::TooMuchOutput;
            r.output.clear();
            break;
        // Said by the child's exit code and its errors.
        case ScratchFolder::Read::Missing: r.output.clear(); break;
    }
    return r;
}

// access is cleared in the copy because the inner runner only starts processes; the sandbox, or
// the scratch substitution below, stands in for it. When sandboxed, argv becomes the bubblewrap
// command, with its first word resolved to a full path, followed by bubblewrap_arguments. The
// caller's environment travels in call.env, so the outer environment is emptied.
ChildResult SandboxedChildRunner::run_in(const ChildRun& run, const std::string& program, const std::string& scratch,
                                         bool sandboxed) {
    ChildRun outer = run;
    outer.access = {};
    if (sandboxed) {
        SandboxedCall call;
        call.program = program;
        call.arguments.assign(run.argv.begin() + 1, run.argv.end());
        call.env = run.env;
        call.reads = run.access.reads;
        call.scratch = scratch;
        call.root = root_;
        outer.argv = bubblewrap_;
        outer.argv.front() = program_path(bubblewrap_.front());
        const std::vector<std::string> args = bubblewrap_arguments(call);
        outer.argv.insert(outer.argv.end(), args.begin(), args.end());
        outer.env.clear();
        return inner_.run(outer);
    }
    // Without the sandbox the folder is not at /tmp. So each kScratchFolder in the arguments and
    // the environment is replaced by the folder's real path, and HOME and TMPDIR are added after
    // the caller's entries, pointing there.
    outer.argv.front() = program;
    if (!scratch.empty()) {
        for (std::string& arg : outer.argv) arg = with_scratch(arg, scratch);
        for (std::string& entry : outer.env) entry = with_scratch(entry, scratch);
        outer.env.insert(outer.env.end(), {"HOME=" + scratch, "TMPDIR=" + scratch});
    }
    return inner_.run(outer);
}

}  // namespace kivro::platform::sandbox
