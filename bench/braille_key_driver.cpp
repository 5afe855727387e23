// SPDX-License-Identifier: GPL-3.0-or-later
// From a chord reaching the PC to its character in the receiving window: the
// chord's keystroke string is worked out and typed with the injector of the
// kind asked for, into a terminal of another program that passes every byte
// it gets (raw mode) into a FIFO read here. The time runs until the
// character's bytes are read from the FIFO.
//
//   braille_key_driver x11|wayland [rounds]
//
// x11: a private Xvfb with xterm, typed through XTest. wayland: a private
// headless sway with foot, typed through the virtual-keyboard protocol.
// Prints key=value lines: rounds, median_us, p90_us, max_us, and the same for
// the time until the injector returned (returned_*).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "keyboard/key_notation.h"
#include "keyboard/keystroke.h"
#include "platform/wayland/wayland_key_injector.h"
#include "platform/x11/x11_key_injector.h"
#include "wayland_session.h"
#include "x_session.h"

using namespace kivro;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Chords of the device (braille cells typed alone): a plain letter, an umlaut
// (no key on the X server's US map), a capital (Shift), ß, a digit, a point.
struct Chord {
    std::uint8_t cell;
    const char* bytes;
};
constexpr Chord kChords[] = {{16, "a"}, {75, "\xC3\xA4"}, {176, "B"}, {79, "\xC3\x9F"}, {55, "7"}, {64, "."}};

bool read_bytes(int fd, std::size_t count, std::string& got) {
    got.clear();
    pollfd p{fd, POLLIN, 0};
    while (got.size() < count) {
        if (::poll(&p, 1, 5000) <= 0) return false;
        char buf[64];
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

long percentile(std::vector<long> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

int measure(platform::KeyInjector& keys, int fifo, int rounds) {
    std::vector<long> arrived, returned;
    std::string got;
    for (int r = -5; r < rounds; ++r) {  // five rounds to warm up
        const Chord& c = kChords[(r + 5) % std::size(kChords)];
        const auto t0 = Clock::now();
        const auto actions = keyboard::parse_keys(keyboard::keystroke_for(c.cell, 0));
        if (!actions || !keys.send_keys(*actions)) {
            std::fprintf(stderr, "the injector did not type cell %d\n", c.cell);
            return 1;
        }
        const auto t1 = Clock::now();
        if (!read_bytes(fifo, std::strlen(c.bytes), got) || got != c.bytes) {
            std::fprintf(stderr, "cell %d: expected \"%s\", got \"%s\"\n", c.cell, c.bytes, got.c_str());
            return 1;
        }
        const auto t2 = Clock::now();
        if (r < 0) continue;
        returned.push_back(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count());
        arrived.push_back(std::chrono::duration_cast<std::chrono::microseconds>(t2 - t0).count());
    }
    std::printf("rounds=%d\nmedian_us=%ld\np90_us=%ld\nmax_us=%ld\nreturned_median_us=%ld\nreturned_p90_us=%ld\n", rounds,
                percentile(arrived, 0.5), percentile(arrived, 0.9), percentile(arrived, 1.0), percentile(returned, 0.5),
                percentile(returned, 0.9));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    if ((kind != "x11" && kind != "wayland") || rounds <= 0) {
        std::fprintf(stderr, "usage: braille_key_driver x11|wayland [rounds]\n");
        return 2;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivro-keybench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return 1;
    const std::string dir = tmpl, fifo_path = dir + "/typed";
    ::chmod(dir.c_str(), 0755);
    if (::mkfifo(fifo_path.c_str(), 0666) != 0) return 1;
    // Open before the terminal does, so its cat can open the other end at once.
    const int fifo = ::open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int rc = 1;
    if (kind == "x11") {
        test::VirtualDisplay display;
        if (auto why = display.start(); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
        } else {
            test::Child term;
            const std::string ready = dir + "/ready";
            term.start({"xterm", "-u8", "-fa", "Monospace", "-title", "kivro-bench", "-e", "sh", "-c",
                        "stty raw -echo && : > '" + ready + "' && exec cat > '" + fifo_path + "'"},
                       {"DISPLAY=" + display.name(), "LC_ALL=C.UTF-8"});
            const unsigned long window = test::wait_for_window(display.name(), "kivro-bench", 10s);
            for (int i = 0; i < 500 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(20000);
            if (window && test::give_focus(display.name(), window, 10s)) {
                platform::x11::X11KeyInjector keys(display.name());
                rc = measure(keys, fifo, rounds);
            } else {
                std::fprintf(stderr, "xterm did not come up\n");
            }
        }
    } else {
        test::HeadlessSway sway;
        test::FootTarget target;
        if (auto why = sway.start(); !why.empty()) {
            std::fprintf(stderr, "%s\n", why.c_str());
        } else if (auto why2 = target.start(sway, "kivro-bench", fifo_path); !why2.empty()) {
            std::fprintf(stderr, "%s\n", why2.c_str());
        } else if (!sway.focus("kivro-bench", 10s)) {
            std::fprintf(stderr, "foot did not get the focus\n");
        } else {
            platform::wayland::WaylandKeyInjector keys(sway.socket());
            rc = keys.available() ? measure(keys, fifo, rounds) : 1;
        }
    }
    ::close(fifo);
    std::filesystem::remove_all(dir);
    return rc;
}
