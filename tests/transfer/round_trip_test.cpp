// SPDX-License-Identifier: GPL-3.0-or-later
// Device → PC → device: the device sends a document, the program stores it,
// the device user copies it back with thumb+k and thumb+j, and the device
// compares what it gets with what it sent. The whole core runs with the real
// file-system lists, against the in-process device on its virtual clock and
// against the device on a pseudo-terminal in real time (the program's tty
// module, poll() as the event processing).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/kivro_core.h"
#include "core_options.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "platform/posix/system_clock.h"
#include "recording_platform.h"
#include "real_file_system.h"
#include "sim/chords.h"
#include "sim/device.h"
#include "sim/device_documents_in.h"
#include "sim/device_documents_out.h"
#include "sim/fake_world.h"
#include "sim/poll_pump.h"
#include "sim/poll_serial_port.h"
#include "sim/pty_link.h"
#include "sim/stream_back.h"
#include "temp_dir.h"
#include "transfer/utf8_scan.h"

namespace kivro::test {
namespace {

constexpr std::uint8_t CR = 0x0D, VT = 0x0B;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The device user narrows the file list to the text files by typing the mask
// *.kvr, then copies the one file into the device (thumb+k) and confirms (thumb+j).
bool copy_back(sim::Device& d) {
    for (const char* key : {"char:*", ".", "k", "v", "r", "thumb", "thumb+k", "thumb+j"})
        if (!sim::press(d, key)) return false;
    return true;
}

// Every device code but 0, twice a CR pair (once with a marker between), VTs
// alone and after an unpaired CR (with markers on both sides), literal zeros
// and markers.
Bytes document_stream() {
    Bytes all;
    for (int c = 1; c < 256; ++c)
        if (c != CR && c != VT) all.push_back(static_cast<std::uint8_t>(c));
    const Bytes title = sim::device_stream_from_text("Brief an Müller\r").bytes;
    return cat({title, {'a', 0, 7, 'b', CR, CR, 'c', 0, 1, CR, 0, 200, CR, 'd', VT, 'e', CR, 0, 1, 'f', CR, 0, 5, VT, 0, 6, CR,
                        'g', CR, VT, 'h'}, all, {0, 9, CR}});
}

Bytes information_data() {  // b4 = 2: 16 bytes
    Bytes info(16);
    for (std::size_t k = 0; k < info.size(); ++k) info[k] = static_cast<std::uint8_t>(k * 11);
    return info;
}

// The UTF-8 table wins over the ANSI switch, which is off with it here.
struct Mode {
    bool binary, ansi, utf8 = false;
    bool converts() const { return ansi || utf8; }
    std::string name() const {
        return std::string(binary ? "binary" : "text") + (utf8 ? ", UTF-8" : ansi ? ", ANSI" : ", ASCII");
    }
};
const Mode kModes[] = {{true, false}, {true, true}, {false, false}, {false, true}, {true, false, true}, {false, false, true}};

// The device's side of one round trip.
struct DeviceRun {
    sim::DocumentSendResult sent;
    bool copied = false;
    std::vector<sim::ReceivedDocument> back;

    void operator()(sim::Device& d) {
        sim::DocumentsIn in;
        in.install(d);
        if (!d.accept_connection(10000)) return;
        sim::OutgoingDocument doc;
        doc.text = sim::stream_from_bytes(document_stream());
        doc.b4 = 2;
        doc.info = information_data();
        sent = sim::send_document(d, doc);
        copied = sent.complete && copy_back(d);
        back = in.documents;
    }
};

// The PC's lists over one temporary folder, the only volume.
struct PcSide {
    TempDir dir;
    platform::fs::FixedVolumeSource volumes{{dir.path}};
    RecordingFace bars;
    MemorySettingsStore store;
    platform::fs::FsDriveList drives{volumes, dir.path};
    platform::fs::FsFolderList folders{drives, dir.path};
    platform::fs::FsFileList files{dir.path};

    void start(core::KivroCore& core, const Mode& m) {
        for (const auto& n : dir.names()) std::filesystem::remove(dir.file(n));
        files.set_pattern("*.*");
        edit_options(core, [&](settings::Options& o) {
            o.sw_hs = true;
            o.startpath = dir.path;
            o.switch_binary = m.binary;
            o.switch_ansi = m.ansi;
            o.switch_utf8 = m.utf8;
        });
        core.clear_quit();
    }

    void check(const Mode& m, const DeviceRun& run) {
        ASSERT_TRUE(run.sent.complete);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"Brief an Müller.kvi", "Brief an Müller.kvr"}));
        ASSERT_TRUE(run.copied);
        ASSERT_EQ(run.back.size(), 1u);
        const sim::ReceivedDocument& got = run.back[0];
        const Bytes sent = document_stream();
        const Bytes want = sim::stream_back(sent, m.binary, m.converts());
        EXPECT_EQ(got.stream, want);
        EXPECT_EQ(got.announced_length(), static_cast<std::int32_t>(want.size()));
        EXPECT_EQ(got.markers(), sim::markers_in(want));
        EXPECT_EQ(got.info, information_data());
        if (m.binary && !m.converts()) {
            EXPECT_EQ(got.stream, sent);  // nothing changes at all
        }
        if (m.utf8) {
            // Stored as well-formed UTF-8: ü of the title is C3 BC.
            const Bytes text = dir.read("Brief an Müller.kvr");
            transfer::Utf8Scan scan;
            scan.feed(text.data(), text.size());
            EXPECT_TRUE(scan.reads_as_utf8());
            const std::string title = "Brief an M\xC3\xBCller\r";
            EXPECT_EQ(std::string(text.begin(), text.begin() + 17), title);
        }
    }
};

TEST(RoundTrip, InProcess) {
    PcSide pc;
    sim::FakeWorld world;
    core::KivroCore core{core::PlatformBundle{world.pc_port(), world.pump(), world.clock(), pc.bars, pc.store,
                                              pc.drives, pc.folders, pc.files, real_file_system(), nullptr}};
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name());
        pc.start(core, m);
        core.startup();
        DeviceRun run;
        world.run_device([&](sim::DeviceLink& l) {
            sim::Device d(l);
            d.sw_hs = true;
            run(d);
        });
        world.on_device_finished([&] { core.quit(); });
        core.run();
        world.rethrow_device_error();
        pc.check(m, run);
    }
}

TEST(RoundTrip, OverAPseudoTerminal) {
    std::string error;
    auto pty = sim::PtyLink::create(&error);
    ASSERT_TRUE(pty) << error;
    PcSide pc;
    sim::PollPump pump;
    platform::posix::SystemClock clock;
    sim::PollSerialPort port(pump, pty->slave_path());
    core::KivroCore core{core::PlatformBundle{port, pump, clock, pc.bars, pc.store, pc.drives, pc.folders, pc.files,
                                              real_file_system(), nullptr}};
    for (const Mode& m : kModes) {
        SCOPED_TRACE(m.name());
        pc.start(core, m);
        core.startup();
        ASSERT_TRUE(port.is_open());
        DeviceRun run;
        std::atomic<bool> done{false};
        std::thread device([&] {
            sim::Device d(*pty);
            d.sw_hs = true;
            run(d);
            done = true;
        });
        // A guard against a hang, far beyond the second or so this takes.
        const auto t0 = pump.ticks();
        pump.set_tick_handler([&] {
            if (done || pump.ticks() - t0 > 60 * 20) core.quit();
        });
        core.run();
        device.join();
        core.platform().port.close();
        pc.check(m, run);
    }
}

}  // namespace
}  // namespace kivro::test
