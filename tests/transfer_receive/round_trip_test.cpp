// Device → PC → device: the device sends a document, the program stores it,
// the device user copies it back with thumb+k and thumb+j, and the device
// compares what it gets with what it sent. The whole core runs against the
// in-process device with the real file-system lists.
#include <gtest/gtest.h>

#include <memory>

#include "charset/ansi_convert.h"
#include "core/kivro_core.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "recording_platform.h"
#include "sim/chords.h"
#include "sim/device.h"
#include "sim/device_documents_in.h"
#include "sim/device_documents_out.h"
#include "sim/fake_world.h"
#include "temp_dir.h"

namespace kivro::test {
namespace {

constexpr std::uint8_t CR = 0x0D, VT = 0x0B;

// What the device gets back for a stream it sent, by the documented changes:
// in text mode two CRs of the text in a row (markers between them do not
// count) come back as one VT; with the ANSI table a character comes back as the
// two tables make it (those Windows-1252 lacks become a blank). Escape pairs
// come back as they went. (A CR directly before a VT would come back after it;
// the streams below have none.)
Bytes expected_back(const Bytes& sent, bool binary, bool ansi) {
    Bytes out;
    std::ptrdiff_t open_cr = -1;  // a CR that a next CR turns into a VT
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::uint8_t b = sent[i];
        if (b == 0 && i + 1 < sent.size()) {
            out.push_back(0);
            out.push_back(sent[++i]);
            if (sent[i] == 1) open_cr = -1;
            continue;
        }
        if (!binary && b == CR) {
            if (open_cr >= 0) {
                out[static_cast<std::size_t>(open_cr)] = VT;
                open_cr = -1;
            } else {
                open_cr = static_cast<std::ptrdiff_t>(out.size());
                out.push_back(CR);
            }
            continue;
        }
        open_cr = -1;
        out.push_back(ansi ? charset::ansi_to_device(charset::device_to_ansi(b)) : b);
    }
    return out;
}

std::vector<std::pair<std::int32_t, std::uint8_t>> markers_of(const Bytes& s) {
    std::vector<std::pair<std::int32_t, std::uint8_t>> out;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != 0) continue;
        if (s[i + 1] >= 2) out.emplace_back(static_cast<std::int32_t>(i), s[i + 1]);
        ++i;
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RoundTrip : ::testing::Test {
    TempDir dir;
    platform::fs::FixedVolumeSource volumes{{dir.path}};
    sim::FakeWorld world;
    RecordingStatusBars bars;
    RecordingMessageBox box;
    MemorySettingsStore store;
    platform::fs::FsDriveList drives{volumes, dir.path};
    platform::fs::FsFolderList folders{drives, dir.path};
    platform::fs::FsFileList files{dir.path};
    core::KivroCore core{core::PlatformBundle{world.pc_port(), world.pump(), world.clock(), world.ticks(), bars, box,
                                              store, drives, folders, files, nullptr}};

    RoundTrip() {
        core.options.sw_hs = true;
        core.options.startpath = dir.path;
        core.startup();
    }
    ~RoundTrip() override { world.rethrow_device_error(); }
};

TEST_F(RoundTrip, DocumentGoesBackAsItCame) {
    // Every device code but 0, twice a CR pair (once with a marker between),
    // a VT, literal zeros and markers; the information data of b4 = 2.
    Bytes all;
    for (int c = 1; c < 256; ++c)
        if (c != CR && c != VT) all.push_back(static_cast<std::uint8_t>(c));
    const Bytes title = sim::device_stream_from_text("Brief an Müller\r").bytes;
    const Bytes stream = cat({title, {'a', 0, 7, 'b', CR, CR, 'c', 0, 1, CR, 0, 200, CR, 'd', VT, 'e', CR, 0, 1},
                              all, {0, 9, CR}});
    Bytes info(16);
    for (std::size_t k = 0; k < info.size(); ++k) info[k] = static_cast<std::uint8_t>(k * 11);

    struct Case {
        bool binary, ansi;
    };
    const std::vector<Case> cases{{true, false}, {true, true}, {false, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.binary ? "binary" : "text") + (c.ansi ? ", ANSI" : ", ASCII"));
        for (const auto& n : dir.names()) std::filesystem::remove(dir.file(n));
        files.set_pattern("*.*");
        core.options.switch_binary = c.binary;
        core.options.switch_ansi = c.ansi;

        sim::OutgoingDocument doc;
        doc.text = sim::stream_from_bytes(stream);
        doc.b4 = 2;
        doc.info = info;
        sim::DocumentSendResult sent;
        std::vector<sim::ReceivedDocument> back;
        bool copied = false;
        world.run_device([&](sim::DeviceLink& l) {
            sim::Device d(l);
            d.sw_hs = true;
            sim::DocumentsIn in;
            in.install(d);
            if (!d.accept_connection(10000)) return;
            sent = sim::send_document(d, doc);
            // The user narrows the file list to the text files (on the device's
            // turn the PC waits, so this is safe).
            files.set_pattern("*.kvr");
            copied = sim::press(d, "thumb+k") && sim::press(d, "thumb+j");
            back = in.documents;
        });
        core.state.quit_flag = false;
        world.on_device_finished([this] { core.state.quit_flag = true; });
        core.run();
        world.rethrow_device_error();

        ASSERT_TRUE(sent.complete);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"Brief an Müller.kvi", "Brief an Müller.kvr"}));
        ASSERT_TRUE(copied);
        ASSERT_EQ(back.size(), 1u);
        const sim::ReceivedDocument& got = back[0];
        const Bytes want = expected_back(stream, c.binary, c.ansi);
        EXPECT_EQ(got.stream, want);
        EXPECT_EQ(got.announced_length(), static_cast<std::int32_t>(want.size()));
        EXPECT_EQ(got.markers(), markers_of(want));
        EXPECT_EQ(got.info, info);
        if (!c.ansi && c.binary) {
            EXPECT_EQ(got.stream, stream);  // nothing changes at all
        }
    }
}

}  // namespace
}  // namespace kivro::test
