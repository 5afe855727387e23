// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/speaker.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/signal_deadline_timer.h"

extern char** environ;

namespace kivro::sim {

void Speaker::say(const std::string& text) {
    if (!working_ || text.empty()) return;
    std::vector<std::string> args{"espeak-ng", "-v", voice_, "--", text};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The sound system's complaints would bury the device's texts.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = ::posix_spawnp(&pid, "espeak-ng", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) {
        const HoldDeadlineSignal held;  // a cut write to a full pipe would lose the message
        std::fprintf(stderr, "kivro-sim: cannot start espeak-ng (%s); the texts are only shown\n", std::strerror(r));
        working_ = false;
        return;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const HoldDeadlineSignal held;
        std::fprintf(stderr, "kivro-sim: espeak-ng could not speak (voice %s, sound output?); the texts are only shown\n",
                     voice_.c_str());
        working_ = false;
    }
}

}  // namespace kivro::sim
