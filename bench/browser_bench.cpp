// SPDX-License-Identifier: GPL-3.0-or-later
// The browser's own work per device command in a folder of 100 000 files,
// without the device's speech time: the device answers every byte at once
// (an instant device on the port, software handshake), so what is measured is
// the PC's side of each command: list work, announcing, status lines. Every
// command must stay under 50 ms of wall time (what the user waits for: it
// also holds page faults, which on a virtual machine cost far more than the
// CPU time they show); the program prints a verdict per benchmark with the
// machine's load beside it and exits with 1 when one is slower.
//
//   browser_bench [--files N] [google-benchmark options]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "folder_of_files.h"
#include "link/channel.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/folder_reader.h"
#include "platform/fs/mounts.h"
#include "sim/chords.h"
#include "speech/speech_output.h"
#include "judging_reporter.h"

namespace {

using namespace kivro;

constexpr double kLimitMs = 50.0;
int g_files = 100000;

// The device side of speech in software handshake, answering within the
// PC's own calls: every byte of a PC block is echoed, a speech or number
// block is acknowledged twice (after the PC's ready byte for the first).
class InstantDevice : public platform::SerialPort {
public:
    void set_port_number(int) override {}
    int port_number() const override { return 1; }
    void set_settings(std::string_view) override {}
    platform::PortOpen open() override { return platform::PortOpen::Ok; }
    void close() override {}
    bool is_open() const override { return true; }
    std::string last_error_text() const override { return {}; }
    void write_byte(std::uint8_t b) override {
        switch (mode_) {
            case Mode::Receive:
                block_.push_back(b);
                to_pc_.push_back(b);  // echo
                if (block_.size() == (block_[0] >= 128 ? 2u : 68u)) {
                    ++blocks;
                    block_.clear();
                    acks_left_ = 2;
                    mode_ = Mode::AwaitReady;
                }
                break;
            case Mode::AwaitReady:  // the PC turns to receiving
                send_ack();
                break;
            case Mode::AwaitEcho:
                if (--echoes_left_ > 0) break;
                if (--acks_left_ > 0) {
                    send_ack();  // no ready byte: the PC is still receiving
                } else {
                    to_pc_.push_back(14);  // ready for the PC's next block
                    mode_ = Mode::Receive;
                }
                break;
        }
    }
    bool read_byte(std::uint8_t& b) override {
        if (to_pc_.empty()) return false;
        b = to_pc_.front();
        to_pc_.pop_front();
        return true;
    }
    void discard_input() override { to_pc_.clear(); }
    bool rts() const override { return false; }
    void set_rts(bool) override {}
    bool cts() const override { return false; }
    void set_cts_watch(bool) override {}
    void set_event_handler(std::function<void()>) override {}

    long blocks = 0;

private:
    enum class Mode { Receive, AwaitReady, AwaitEcho };
    void send_ack() {
        to_pc_.push_back(241);
        to_pc_.push_back(14);
        echoes_left_ = 2;
        mode_ = Mode::AwaitEcho;
    }
    Mode mode_ = Mode::Receive;
    std::deque<std::uint8_t> to_pc_;
    std::vector<std::uint8_t> block_;
    int acks_left_ = 0;
    int echoes_left_ = 0;
};

struct NoWaitPump : platform::EventPump {
    void do_events() override {}
    void wait_events() override {}
    void wait_events_until(Time) override {}
    Time now() const override { return {}; }
};
struct FixedClock : platform::Clock {
    double seconds_since_midnight() const override { return 43200; }
};
struct NoFace : platform::SessionEvents {
    void tell(const platform::SessionEvent&) override {}
};

// A volume with the big folder "viele" (g_files files, half of them *.kvr, all
// with the same initial: a letter-group move walks the whole list) and one
// subfolder in it.
struct World {
    std::string root;
    platform::fs::FixedVolumeSource volumes;
    NoWaitPump pump;
    FixedClock clock;
    NoFace face;
    InstantDevice port;
    settings::Options options;
    link::StopRequest stop;
    link::LinkClock link_clock{pump, clock};
    link::ByteLine line{port, link_clock, stop};
    link::Channel channel{line,
                          [this] { return options.sw_hs ? link::Handshake::Software : link::Handshake::Hardware; }};
    speech::SpeechOutput speech{channel};
    std::unique_ptr<platform::fs::FsDriveList> drives;
    std::unique_ptr<platform::fs::FsFolderList> folders;
    std::unique_ptr<platform::fs::FsFileList> files;
    std::unique_ptr<browser::Browser> browser;
    bool braille_input_on = false;

    World() {
        root = bench::make_temp_folder("kivro-bench-XXXXXX");
        const std::string big = root + "/viele";
        std::filesystem::create_directories(big + "/unter");
        bench::fill_with_empty_files(big, g_files);
        // Filled an hour ago, as a folder one goes to usually is: the two lists
        // opening it share one read (a folder changed within the last moments
        // is read by each, whenever the benchmark happens to start).
        const timespec hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, big.c_str(), hour_ago, 0);
        volumes.list = {root};
        options.sw_hs = true;
        channel.assume_connected(true);  // as after the connection handshake
        drives = std::make_unique<platform::fs::FsDriveList>(volumes, root);
        folders = std::make_unique<platform::fs::FsFolderList>(*drives, root);
        files = std::make_unique<platform::fs::FsFileList>(root);
        browser = std::make_unique<browser::Browser>(speech, face, browser::Lists{*drives, *folders, *files}, options,
                                                     braille_input_on);
        browser->startup(big);
    }
    ~World() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string big() const { return root + "/viele"; }

    void key(std::string_view chord) {
        const auto c = sim::parse_chord(chord);
        browser->dispatch_command(browser::KeyCommand{c.code, c.flags, c.extra});
        if (!channel.link_active()) std::abort();  // the instant device never fails
    }
    // The device in the file list on entry i, nothing typed, no mask.
    void stand_on_file(int i) {
        if (files->pattern() != "*.*") files->set_pattern("*.*");
        browser->set_list_focus(browser::ListFocus::File);
        files->set_index(i);
        browser->clear_typed_selection();
    }
};

World& world() {
    static World w;
    return w;
}

// One read of the folder, as the first opening of it costs.
void BM_ReadFolder(benchmark::State& s) {
    World& w = world();
    platform::fs::FolderReader reader;
    for (auto _ : s) benchmark::DoNotOptimize(reader.read(w.big(), true));
    s.counters["files"] = static_cast<double>(reader.read(w.big())->files.size());
}

// Start-up and drive letters: both lists and the path line.
void BM_GoToFolder(benchmark::State& s) {
    World& w = world();
    for (auto _ : s) {
        s.PauseTiming();
        w.browser->go_to_folder(w.big() + "/unter");
        s.ResumeTiming();
        benchmark::DoNotOptimize(w.browser->go_to_folder(w.big()));
    }
}

void BM_EnterFolderFromItsSubfolder(benchmark::State& s) {
    World& w = world();
    for (auto _ : s) {
        s.PauseTiming();
        w.browser->go_to_folder(w.big() + "/unter");
        w.browser->set_list_focus(browser::ListFocus::Folder);
        w.folders->set_index(-2);
        s.ResumeTiming();
        w.key("thumb");  // opens the parent with its 100 000 files and announces
    }
}

void BM_Key(benchmark::State& s, std::string chord, int start_index) {
    World& w = world();
    w.browser->go_to_folder(w.big());
    const long before = w.port.blocks;
    for (auto _ : s) {
        s.PauseTiming();
        w.stand_on_file(start_index < 0 ? w.files->count() + start_index : start_index);
        s.ResumeTiming();
        w.key(chord);
    }
    s.counters["speech_blocks"] =
        benchmark::Counter(static_cast<double>(w.port.blocks - before), benchmark::Counter::kAvgIterations);
}

void BM_ApplyMask(benchmark::State& s) {
    World& w = world();
    w.browser->go_to_folder(w.big());
    for (auto _ : s) {
        s.PauseTiming();
        w.stand_on_file(0);
        for (const char* c : {"char:*", "char:.", "k", "v", "r"}) w.key(c);
        s.ResumeTiming();
        w.key("thumb");  // applies "*.kvr": reads the folder, 50 000 left
    }
    s.counters["files"] = w.files->count();
}

void BM_RefreshAfterReception(benchmark::State& s) {
    World& w = world();
    w.browser->go_to_folder(w.big());
    w.files->set_selected(10, true);
    for (auto _ : s) w.files->refresh();
}

}  // namespace

int main(int argc, char** argv) {
    bench::take_files_option(argc, argv, g_files);
    benchmark::Initialize(&argc, argv);

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("read the folder", BM_ReadFolder)->Unit(ms);
    benchmark::RegisterBenchmark("go to the folder (start-up, drive letter)", BM_GoToFolder)->Unit(ms);
    benchmark::RegisterBenchmark("enter: open the folder above", BM_EnterFolderFromItsSubfolder)->Unit(ms);
    struct KeyCase {
        const char* name;
        const char* chord;
        int start;
    };
    for (const KeyCase& k : std::initializer_list<KeyCase>{
             {"next entry", "dot6", 50000},
             {"previous entry", "dot3", 50000},
             {"next letter group (whole list)", "thumb+dots45", 0},
             {"previous letter group (whole list)", "thumb+dots12", -1},
             {"page down", "thumb+dots56", 0},
             {"page up", "thumb+dots23", -1},
             {"announce entry", "dots36", 50000},
             {"announce folder", "thumb+v", 0},
             {"mark one", "thumb+dots36", 50000},
             {"mark all", "thumb+dots123456", 0},
             {"type a character", "k", 0},
             {"previous from the first file", "dot3", 0},
         })
        benchmark::RegisterBenchmark(k.name, [k](benchmark::State& s) { BM_Key(s, k.chord, k.start); })->Unit(ms);
    benchmark::RegisterBenchmark("apply typed mask *.kvr", BM_ApplyMask)->Unit(ms);
    benchmark::RegisterBenchmark("refresh after a reception", BM_RefreshAfterReception)->Unit(ms);

    JudgingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int slow = 0;
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("\nPC-side work per command, folder of %d files, limit %.0f ms of wall time (load %.1f):\n", g_files,
                kLimitMs, load);
    std::printf("  %-45s %10s %10s\n", "", "CPU", "wall");
    for (const auto& [name, t] : reporter.times) {
        const bool ok = t.wall_ms < kLimitMs;
        slow += !ok;
        std::printf("  %-45s %7.3f ms %7.3f ms  %s\n", name.c_str(), t.cpu_ms, t.wall_ms, ok ? "ok" : "TOO SLOW");
    }
    return slow ? 1 : 0;
}
