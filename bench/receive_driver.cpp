// SPDX-License-Identifier: GPL-3.0-or-later
// Receiving a document from the simulated device over a pseudo-terminal, for
// its memory: the link, speech and reception on the PC's end, the device on a
// thread at the other; bench/receive_memory.sh compares the peak for a small
// and a large document. (The link's rate is measured on the shipped program,
// bench/link_rate.sh.)
//
//   receive_driver [--bytes N]
//
// The document (text lines with a marker now and then) is written to a file of
// device bytes first; the device reads it from there block by block. Prints
// "key=value" lines; exit code 1 when the document did not arrive whole.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "link/channel.h"
#include "link/link_clock.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_clock.h"
#include "sim/device.h"
#include "sim/device_documents_out.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"
#include "sim/pty_link.h"
#include "speech/speech_output.h"
#include "transfer/document_receiver.h"

namespace {

using namespace kivro;

class NoFace : public platform::SessionEvents {
public:
    void tell(const platform::SessionEvent&) override {}
};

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

// Receives the document of n bytes from `device_file` into `folder`; the
// length of the stored text, or -1 when it did not arrive whole.
std::int64_t receive(const std::string& device_file, std::int64_t n, const std::string& folder) {
    std::string error;
    auto pty = sim::PtyLink::create(&error);
    if (!pty) {
        std::fprintf(stderr, "receive_driver: no pseudo-terminal: %s\n", error.c_str());
        return -1;
    }
    sim::PollPump pump;
    platform::posix::SystemClock clock;
    settings::Options opt;
    link::StopRequest stop;
    link::LinkClock link_clock{pump, clock};
    sim::PollSerialPort port{pump, pty->slave_path()};
    if (port.open() != kivro::platform::PortOpen::Ok) {
        std::fprintf(stderr, "receive_driver: %s\n", port.last_error_text().c_str());
        return -1;
    }
    link::ByteLine line{port, link_clock, stop};
    // A pseudo-terminal has no modem lines.
    link::Channel channel{line, [] { return link::Handshake::Software; }};
    NoFace face;
    speech::SpeechOutput speech{channel};
    FolderOnlyList files(folder);
    platform::posix::PosixFileSystem file_system;
    transfer::DocumentReceiver receiver({channel, speech, face, link_clock, opt, stop}, files, file_system);

    sim::DocumentSendResult sent;
    std::thread device([&] {
        sim::Device d(*pty);
        if (!d.accept_connection(10000)) return;
        sim::OutgoingDocument doc;
        doc.text = sim::stream_from_file(device_file);
        sent = sim::send_document(d, doc);
    });
    std::optional<transfer::ReceiveResult> result;
    if (channel.connect_device() == link::Connection::Connected) {
        link::Message opening;
        if (channel.receive(opening, link::timeout::kIdle) == link::Outcome::Ok &&
            channel.send(link::encode(link::Acknowledgement{}), link::timeout::kBlockOut) == link::Outcome::Ok &&
            std::holds_alternative<link::DocumentOpening>(opening))
            result = receiver.receive_document(std::get<link::DocumentOpening>(opening));
    }
    device.join();
    std::int64_t stored = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() == ".kvr") stored += static_cast<std::int64_t>(e.file_size());
        std::filesystem::remove(e.path());
    }
    const bool whole = result == transfer::ReceiveResult::Stored && sent.complete && sent.text_bytes == n;
    return whole ? stored : -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t n = 1 << 20;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--bytes") == 0) n = std::atoll(argv[i + 1]);
    if (n <= 0) {
        std::fprintf(stderr, "usage: receive_driver [--bytes N]\n");
        return 2;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivro-recv-bench-XXXXXX").string();
    const std::string work = ::mkdtemp(tmpl.data());
    const std::string device_file = work + "/document.bin";
    const std::string folder = work + "/received";
    std::filesystem::create_directory(folder);
    write_device_file(device_file, n);
    const std::int64_t stored = receive(device_file, n, folder);
    std::filesystem::remove_all(work);

    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    std::printf("bytes=%lld\n", static_cast<long long>(n));
    std::printf("link_ok=%d\n", stored >= 0 ? 1 : 0);
    std::printf("kvr_bytes=%lld\n", static_cast<long long>(stored));
    std::printf("max_rss_kib=%ld\n", u.ru_maxrss);
    return stored >= 0 ? 0 : 1;
}
