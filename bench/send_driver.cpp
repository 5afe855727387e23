// Sending a file to the simulated device over a pseudo-terminal, side by side
// with a minimal raw echo loop over a pseudo-terminal of the same kind. In the
// software handshake the device echoes every byte before the PC sends the
// next, so the echo loop (one byte out, wait for its echo) is the bound the
// link can reach; blocks, checksums and acknowledgements cost about 72 round
// trips per 64 bytes of text.
//
//   send_driver [--bytes N] [--rounds R] [--mode both|link|echo]
//
// The file is plain text with CR LF line ends (text mode, so the line ends are
// translated on the way). Prints "key=value" lines; bench/send_bench.sh runs it
// and judges.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pty_bench_support.h"
#include "sim/device.h"
#include "sim/device_documents_in.h"
#include "transfer/document_files.h"
#include "transfer/datei_senden.h"
#include "transfer/stream_file.h"

namespace {

using namespace kivro;
using bench::Clock;
using bench::seconds_since;

// n bytes of text lines ending in CR LF.
void write_text_file(const std::string& path, std::int64_t n) {
    std::ofstream out(path, std::ios::binary);
    std::string all;
    for (int line = 0; static_cast<std::int64_t>(all.size()) < n; ++line)
        all += "Zeile " + std::to_string(line) + ": der PC schickt dem kivro einen langen Brief.\r\n";
    all.resize(static_cast<std::size_t>(n));
    out << all;
}

struct LinkRun {
    bool ok = false;
    double seconds = 0;
};

LinkRun run_link(const std::filesystem::path& folder, const std::string& name, std::int64_t device_length) {
    LinkRun run;
    auto pc = bench::PtyCore::create("send_driver");
    if (!pc) return run;
    link::Serialcomm& comm = pc->comm;
    transfer::DocumentFiles docs(pc->context.scan(), transfer::spoken_wait_note(pc->context));
    transfer::DocumentStreamer streamer(pc->context, docs);

    sim::DocumentsIn kivro;
    kivro.free_normal = 0x7FFFFFFF;
    std::thread device([&] {
        sim::Device d(*pc->pty);
        if (!d.accept_connection(10000)) return;
        kivro.install(d);
        d.serve_until_ready(20000);
    });
    int result = -1;
    if (pc->connect()) {
        const auto t0 = Clock::now();
        result = streamer.stream_file(folder, name, 0);
        run.seconds = seconds_since(t0);
        // The end of the command, as the main loop sends it.
        comm.send_acknowledged(link::control_block(link::kReady), link::timeout::kCommandDone, link::timeout::kAck);
    }
    device.join();
    run.ok = result == transfer::kStreamDone && kivro.documents.size() == 1 && kivro.documents[0].complete &&
             static_cast<std::int64_t>(kivro.documents[0].stream.size()) == device_length;
    return run;
}

// The bound: one byte out, wait for its echo, n times, with raw blocking reads
// and writes on both ends of a pseudo-terminal in raw mode: the least any
// program and device can do per byte. (The simulator's end of the line, used
// in the link run, costs one system call more per byte: it polls before it
// reads; and the program's event loop polls too.)
double run_echo(std::int64_t n) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return 0;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return 0;
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    std::thread device([&] {
        for (std::int64_t i = 0; i < n; ++i) {
            std::uint8_t b = 0;
            if (::read(master, &b, 1) != 1 || ::write(master, &b, 1) != 1) return;
        }
    });
    bool ok = true;
    const auto t0 = Clock::now();
    for (std::int64_t i = 0; i < n && ok; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        std::uint8_t echo = 0;
        ok = ::write(slave, &b, 1) == 1 && ::read(slave, &echo, 1) == 1 && echo == b;
    }
    const double s = seconds_since(t0);
    device.join();
    ::close(slave);
    ::close(master);
    return ok ? static_cast<double>(n) / s : 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DriverArgs args;
    if (!bench::parse_driver_args(argc, argv, "send_driver", args)) return 2;
    const std::int64_t n = args.bytes;
    const int rounds = args.rounds;
    const std::string& mode = args.mode;

    std::string tmpl = (std::filesystem::temp_directory_path() / "kivro-send-bench-XXXXXX").string();
    const std::filesystem::path work = ::mkdtemp(tmpl.data());
    const std::string name = "brief.txt";
    if (mode != "echo") write_text_file((work / name).string(), n);
    // The device receives the text with every CR LF as one CR.
    std::int64_t device_length = 0;
    if (mode != "echo") {
        std::ifstream in(work / name, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        device_length = n - static_cast<std::int64_t>(std::count(all.begin(), all.end(), '\n'));
    }

    // Alternating rounds, so that a busy moment of the machine hits both alike;
    // the best round of each counts.
    double best_echo = 0, best_link = 0;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        if (mode != "link") best_echo = std::max(best_echo, run_echo(n));
        if (mode != "echo") {
            const LinkRun run = run_link(work, name, device_length);
            ok = ok && run.ok;
            if (run.ok) best_link = std::max(best_link, static_cast<double>(n) / run.seconds);
        }
    }
    std::filesystem::remove_all(work);

    std::printf("bytes=%lld\n", static_cast<long long>(n));
    std::printf("rounds=%d\n", rounds);
    if (mode != "link") std::printf("echo_bytes_per_s=%.0f\n", best_echo);
    if (mode != "echo") {
        std::printf("link_ok=%d\n", ok ? 1 : 0);
        std::printf("link_bytes_per_s=%.0f\n", best_link);
    }
    if (mode == "both") std::printf("ratio=%.3f\n", best_echo > 0 ? best_link / best_echo : 0.0);
    return ok ? 0 : 1;
}
