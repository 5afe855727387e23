// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sandbox a converter runs in, as bubblewrap's arguments: new namespaces
// of every kind (so no network, and no other process in sight), the system
// (/usr and the few files of /etc that programs load) read-only, each file
// it reads bound read-only in a folder of its own under /input, a folder to
// write in at /tmp that is also its home, an environment of its own, and an
// end together with the program that started it. Nothing of the user's home
// and no other file of the user's is there.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::platform::sandbox {

// A folder at the root of the system: on a merged system a link into /usr
// ("bin" to "usr/bin"), elsewhere a folder of its own (empty link).
struct RootEntry {
    std::string name;
    std::string link;
};

struct SandboxedCall {
    // The program by its full path, and its arguments as the caller gave them.
    std::string program;
    std::vector<std::string> arguments;
    // "NAME=value": the child's whole environment besides PATH, HOME and TMPDIR.
    std::vector<std::string> env;
    // The files it reads (paths on the PC).
    std::vector<std::string> reads;
    // The folder on the PC it writes in, seen as /tmp; empty: a /tmp of its
    // own in memory, gone with it.
    std::string scratch;
    std::vector<RootEntry> root;
};

// Where the sandbox shows the k-th file the child reads: a folder of its own
// and the file's own name, which some programs carry into what they write.
std::string inside_path(std::size_t k, const std::string& path);

// The folder the child writes in, as the sandbox shows it.
inline constexpr std::string_view kInsideScratch = "/tmp";

// Every occurrence of kScratchFolder in `text` made `folder`.
std::string with_scratch(std::string_view text, std::string_view folder);

// bubblewrap's arguments (without the program itself) that run the call.
std::vector<std::string> bubblewrap_arguments(const SandboxedCall& call);

}  // namespace kivro::platform::sandbox
