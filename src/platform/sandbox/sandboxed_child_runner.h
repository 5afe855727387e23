// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Children in a sandbox, the way desktops run their thumbnailers: each one
// under bubblewrap, seeing the system read-only, the files it reads and a
// folder of its own, with no network and no other process; the limits of the
// runner inside (time, output, memory) hold for everything in the sandbox.
// Before the first child a sandbox is tried out once; where bubblewrap is
// missing or cannot make one (a container without user namespaces), the
// children run as they are and sandbox() says so. Either way each child that
// asks for it gets its folder to write in, and its output read from there.
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/sandbox/bubblewrap_arguments.h"

namespace kivro::platform::sandbox {

class SandboxedChildRunner : public ChildRunner {
public:
    // `inner` starts the processes (bubblewrap, or the child itself);
    // `bubblewrap` is the command that starts bubblewrap, looked up in PATH.
    explicit SandboxedChildRunner(ChildRunner& inner, std::vector<std::string> bubblewrap = {"bwrap"});

    ChildResult run(const ChildRun& run) override;
    ChildSandbox sandbox() override;

private:
    ChildResult run_in(const ChildRun& run, const std::string& program, const std::string& scratch, bool sandboxed);

    ChildRunner& inner_;
    std::vector<std::string> bubblewrap_;
    std::optional<ChildSandbox> sandbox_;
    std::vector<RootEntry> root_;
};

}  // namespace kivro::platform::sandbox
