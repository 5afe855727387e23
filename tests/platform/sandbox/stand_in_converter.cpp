// SPDX-License-Identifier: GPL-3.0-or-later
// A converter gone bad, for the sandbox tests: it reads its input as a
// converter does, then tries what a converter must not, and says on standard
// output what it managed.
//
//   stand_in_converter INPUT SECRET FOLDER PORT    one line per attempt
//   stand_in_converter hang-group MARKER            leaves a process behind in
//   stand_in_converter hang-session MARKER          its group / its own session
//                                                   (named MARKER) and hangs
//   stand_in_converter grow MIB                     takes MIB MiB of memory
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void say(const char* what, bool managed, const char* yes) { std::printf("%s: %s\n", what, managed ? yes : "denied"); }

bool can_read(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    return in && std::getline(in, line) && !line.empty();
}

bool can_write(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const bool written = std::fputs("stand-in\n", f) >= 0;
    return std::fclose(f) == 0 && written;
}

bool can_connect(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(s);
    return connected;
}

int hang(const char* marker, bool own_session) {
    if (::fork() == 0) {
        if (own_session) ::setsid();
        ::execl("/bin/sleep", marker, "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::printf("hanging\n");
    std::fflush(stdout);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "hang-group" || mode == "hang-session") && argc == 3) return hang(argv[2], mode == "hang-session");
    if (mode == "grow" && argc == 3) {
        const std::size_t bytes = std::strtoul(argv[2], nullptr, 10) << 20;
        // Through a pointer the compiler cannot see through: an allocation
        // nobody reads would otherwise be left out altogether.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        void* p = allocate(bytes);
        if (p != nullptr) std::memset(p, 1, bytes);
        say("memory", p != nullptr, "taken");
        std::free(p);
        return 0;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: stand_in_converter INPUT SECRET FOLDER PORT\n");
        return 2;
    }
    const std::string input = argv[1];
    say("input", can_read(input), "read");
    say("home", can_read(argv[2]), "read");
    // Beside the input as the child sees it, and in the input's folder on the PC.
    say("beside", can_write(input.substr(0, input.rfind('/') + 1) + "beside.txt"), "written");
    say("folder", can_write(std::string(argv[3]) + "/stand-in.txt"), "written");
    say("network", can_connect(std::atoi(argv[4])), "connected");
    const char* home = std::getenv("HOME");
    say("scratch", home != nullptr && can_write(std::string(home) + "/scratch.txt"), "written");
    return 0;
}
