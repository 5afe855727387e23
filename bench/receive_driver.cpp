// Receiving a document from the simulated device over a pseudo-terminal, side
// by side with a minimal raw echo loop over a pseudo-terminal of the same
// kind. The link confirms every byte before the next goes (the software
// handshake echoes it), so the echo loop is the bound the link can reach; its
// block framing and acknowledgements cost about 72 round trips per 64 text
// bytes.
//
//   receive_driver [--bytes N] [--rounds R] [--mode both|link|echo]
//
// The document (text lines with a marker now and then) is written to a file of
// device bytes first; the device reads it from there block by block. Prints
// "key=value" lines; bench/receive.sh runs it and judges.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/posix_file_system.h"
#include "platform/posix/tty_port.h"
#include "pty_bench_support.h"
#include "sim/device.h"
#include "sim/device_documents_out.h"
#include "transfer/datei_empfang.h"

namespace {

using namespace kivro;
using bench::Clock;
using bench::seconds_since;

// The file list as reception sees it: only its folder and a refresh.
class FolderOnlyList : public platform::FileList {
public:
    explicit FolderOnlyList(std::string folder) : folder_(std::move(folder)) {}
    void set_observer(std::function<void()>) override {}
    std::string path() const override { return folder_; }
    bool set_path(const std::string& p) override {
        folder_ = p;
        return true;
    }
    std::string pattern() const override { return "*.*"; }
    bool set_pattern(const std::string&) override { return true; }
    int count() const override { return 0; }
    std::string item(int) const override { return {}; }
    int index() const override { return 0; }
    void set_index(int) override {}
    bool selected(int) const override { return false; }
    void set_selected(int, bool) override {}
    void refresh() override {}

private:
    std::string folder_;
};

// A device document of n bytes: lines of text ending in CR, a marker every
// 997 bytes, written in pieces so that nothing big is held.
void write_device_file(const std::string& path, std::int64_t n) {
    std::ofstream out(path, std::ios::binary);
    std::string piece;
    std::int64_t written = 0;
    for (int line = 0; written < n; ++line) {
        piece = "Zeile " + std::to_string(line) + ": der kivro schickt ein langes Dokument.\r";
        for (char& c : piece) {
            if (written >= n) break;
            out.put(written % 997 == 500 && written + 1 < n ? '\0' : c);
            if (written % 997 == 500 && written + 1 < n) {
                out.put(static_cast<char>(2 + line % 200));
                written += 2;
            } else {
                ++written;
            }
        }
    }
}

struct LinkRun {
    bool ok = false;
    double seconds = 0;
    std::int64_t stored = 0;
};

LinkRun run_link(const std::string& device_file, std::int64_t n, const std::string& folder) {
    LinkRun run;
    auto pc = bench::PtyCore::create("receive_driver");
    if (!pc) return run;
    link::Serialcomm& comm = pc->comm;
    FolderOnlyList files(folder);
    platform::posix::PosixFileSystem file_system;
    transfer::DateiEmpfang empfang(pc->context, files, file_system);

    sim::DocumentSendResult sent;
    std::thread device([&] {
        sim::Device d(*pc->pty);
        if (!d.accept_connection(10000)) return;
        sim::OutgoingDocument doc;
        doc.text = sim::stream_from_file(device_file);
        sent = sim::send_document(d, doc);
    });
    int result = -1;
    if (pc->connect()) {
        const auto t0 = Clock::now();
        link::Block opening{};
        if (comm.receive_acknowledged(opening, link::timeout::kIdle) == link::Outcome::Ok)
            result = empfang.rcv_file(opening);
        run.seconds = seconds_since(t0);
    }
    device.join();
    run.ok = result == transfer::kRcvStored && sent.complete && sent.text_bytes == n;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() == ".kvr") run.stored += static_cast<std::int64_t>(e.file_size());
        std::filesystem::remove(e.path());
    }
    return run;
}

// The bound: the device writes a byte, the PC takes it and echoes it, the
// device takes the echo; n times. The PC's end is opened as the program opens
// its port (raw, non-blocking) and served with plain poll, read and write.
// Returns the seconds it took, or a negative value when an echo went wrong.
double run_echo(std::int64_t n) {
    std::string error;
    auto pty = sim::PtyLink::create(&error);
    if (!pty) return -1;
    platform::posix::TtyPort tty;
    if (tty.open(pty->slave_path(), "115200,N,8,1") != 0) return -1;
    const int fd = tty.fd();
    bool ok = true;
    const auto t0 = Clock::now();
    std::thread device([&] {
        for (std::int64_t i = 0; i < n; ++i) {
            const auto b = static_cast<std::uint8_t>(i);
            pty->write_byte(b);
            std::uint8_t echo = 0;
            if (!pty->read_byte(echo, 2000) || echo != b) {
                ok = false;
                return;
            }
        }
    });
    std::uint8_t buf[256];
    for (std::int64_t got = 0; got < n && ok;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r <= 0) continue;
        for (ssize_t k = 0; k < r;) {
            const ssize_t w = ::write(fd, buf + k, static_cast<std::size_t>(r - k));
            if (w > 0) k += w;
        }
        got += r;
    }
    device.join();
    const double s = seconds_since(t0);
    return ok ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DriverArgs args;
    if (!bench::parse_driver_args(argc, argv, "receive_driver", args)) return 2;
    const std::int64_t n = args.bytes;
    const int rounds = args.rounds;
    const std::string& mode = args.mode;

    std::string tmpl = (std::filesystem::temp_directory_path() / "kivro-recv-bench-XXXXXX").string();
    const std::string work = ::mkdtemp(tmpl.data());
    const std::string device_file = work + "/document.bin";
    const std::string folder = work + "/received";
    std::filesystem::create_directory(folder);
    if (mode != "echo") write_device_file(device_file, n);

    // Each link run stands between two echo runs of half its length, so that a
    // busy moment of the machine weighs on both alike. The best round counts.
    double best_echo = 0, best_link = 0, best_ratio = 0;
    bool ok = true;
    std::int64_t stored = 0;
    for (int r = 0; r < rounds; ++r) {
        const bool echo_runs = mode != "link";
        const double before = echo_runs ? run_echo(n / 2) : -1;
        double rate = 0;
        if (mode != "echo") {
            const LinkRun run = run_link(device_file, n, folder);
            ok = ok && run.ok;
            stored = run.stored;
            if (run.ok) rate = static_cast<double>(n) / run.seconds;
            best_link = std::max(best_link, rate);
        }
        const double after = echo_runs ? run_echo(n - n / 2) : -1;
        const double echo = before > 0 && after > 0 ? static_cast<double>(n) / (before + after) : 0;
        best_echo = std::max(best_echo, echo);
        if (echo > 0) best_ratio = std::max(best_ratio, rate / echo);
    }
    std::filesystem::remove_all(work);

    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    std::printf("bytes=%lld\n", static_cast<long long>(n));
    std::printf("rounds=%d\n", rounds);
    if (mode != "link") std::printf("echo_bytes_per_s=%.0f\n", best_echo);
    if (mode != "echo") {
        std::printf("link_ok=%d\n", ok ? 1 : 0);
        std::printf("kvr_bytes=%lld\n", static_cast<long long>(stored));
        std::printf("link_bytes_per_s=%.0f\n", best_link);
    }
    if (mode == "both") std::printf("ratio=%.3f\n", best_ratio);
    std::printf("max_rss_kib=%ld\n", u.ru_maxrss);
    return ok ? 0 : 1;
}
