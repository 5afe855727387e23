// SPDX-License-Identifier: GPL-3.0-or-later
// The least any program and device can do per confirmed byte: a raw one-byte
// echo loop over a pseudo-terminal between two processes, as the program and
// kivro-sim are. The sender writes one byte and blocks in read() until the echo
// is back; the echoer blocks in read() and writes the byte back. Two system
// calls a side per round trip, nothing else.
//
//   echo_loop [--bytes N] [--from device|pc]
//
// --from device: the device's end (the master) sends and the PC's end (the
// slave, raw as the program sets it) echoes, as when the device sends a
// document; --from pc: the other way round. Prints "echo_bytes_per_s=<rate>".
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool read_one(int fd, std::uint8_t& b) { return ::read(fd, &b, 1) == 1; }

bool send_all(int fd, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(i * 7);
        std::uint8_t echo = 0;
        if (::write(fd, &b, 1) != 1 || !read_one(fd, echo) || echo != b) return false;
    }
    return true;
}

bool echo_all(int fd, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint8_t b = 0;
        if (!read_one(fd, b) || ::write(fd, &b, 1) != 1) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t n = 1 << 20;
    bool from_device = true;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--bytes") == 0)
            n = std::atoll(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--from") == 0)
            from_device = std::strcmp(argv[++i], "pc") != 0;
        else
            usage = true;
    }
    if (n <= 0 || usage) {
        std::fprintf(stderr, "usage: echo_loop [--bytes N] [--from device|pc]\n");
        return 2;
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 2;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return 2;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(slave, TCSANOW, &tio);

    const int sender = from_device ? master : slave;
    const int echoer = from_device ? slave : master;
    const pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) {
        ::close(sender);
        const bool ok = echo_all(echoer, n);
        // Closing at once could drop the last echo on its way: wait until the
        // sender has closed its end.
        std::uint8_t b = 0;
        while (::read(echoer, &b, 1) > 0) {
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(echoer);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = send_all(sender, n);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::close(sender);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "echo_loop: an echo went wrong\n");
        return 1;
    }
    std::printf("echo_bytes_per_s=%.0f\n", static_cast<double>(n) / s);
    return 0;
}
