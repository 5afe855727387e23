// SPDX-License-Identifier: GPL-3.0-or-later
// The script's document commands run as the device against the whole core
// (real file-system lists over a temporary folder) on the fake serial pair
// and the virtual clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/kivro_core.h"
#include "core_options.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "recording_platform.h"
#include "real_file_system.h"
#include "sim/device_documents_out.h"
#include "sim/fake_world.h"
#include "sim/script.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "kivro-script-docs-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

// The PC (the whole core, text mode, ANSI table) over the folder `pc`; files
// the device reads and writes in `device`.
struct DocumentScript {
    Folder pc, device;
    sim::FakeWorld world;
    platform::fs::FixedVolumeSource volumes{{pc.path.string()}};
    RecordingFace bars;
    MemorySettingsStore store;
    platform::fs::FsDriveList drives{volumes, pc.path.string()};
    platform::fs::FsFolderList folders{drives, pc.path.string()};
    platform::fs::FsFileList files{pc.path.string()};
    core::KivroCore core{core::PlatformBundle{world.pc_port(), world.pump(), world.clock(), bars, store, drives,
                                              folders, files, real_file_system(), nullptr}};

    sim::RunResult result;
    std::vector<std::string> spoken;

    std::string device_file(const std::string& name) const { return (device.path / name).string(); }

    // Runs the script as the device; $ in it stands for the device's folder.
    void run(std::string script) {
        for (std::size_t at; (at = script.find('$')) != std::string::npos;) script.replace(at, 1, device.path.string());
        const auto table = sim::standard_commands();
        const auto parsed = sim::parse_script(script, table);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        files.set_pattern("*.*");
        edit_options(core, [&](settings::Options& o) { o.sw_hs = true; });
        edit_options(core, [&](settings::Options& o) { o.startpath = pc.path.string(); });
        core.startup();
        world.run_device([this, &table, &parsed](sim::DeviceLink& l) {
            sim::Device d(l);
            sim::ScriptContext ctx(d);
            result = sim::run_script(parsed.steps, table, ctx);
            spoken = d.spoken_texts();
        });
        world.on_device_finished([this] { core.quit(); });
        core.run();
        world.rethrow_device_error();
    }

    std::vector<std::string> pc_names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(pc.path)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool heard(const std::string& text) const { return std::find(spoken.begin(), spoken.end(), text) != spoken.end(); }
};

// The device user narrows the PC's file list to *.kvr, then copies.
const char* kCopyTheKvr = R"(chord "char:*"
chord .
chord k
chord v
chord r
chord thumb
chord thumb+k
)";

TEST(ScriptDocuments, TextToThePcRefusedOnceThenTakenBackAndSaved) {
    DocumentScript s;
    const Bytes info{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::ofstream(s.device_file("info.bin"), std::ios::binary).write(reinterpret_cast<const char*>(info.data()), 16);
    s.run(std::string(R"(connect 5000
send-text "Brief|Lieber Hans,|" eol=| marker=0:7 marker=6:200 "info=$/info.bin"
refuse
)") + kCopyTheKvr + R"(chord thumb+j
expect-refusals 1
expect-received 0
accept
memory 10 0 0
chord thumb+k
memory 100000 0 0
chord thumb+k
chord thumb+j
expect-received 1
expect-refusals 1
save-received $/back
quit
)");
    ASSERT_TRUE(s.result.ok) << s.result.message;
    EXPECT_TRUE(s.heard("zu wenig Speicher in kivro"));
    EXPECT_TRUE(s.heard("zu wenig Speicher vorhanden"));

    // The PC stored the text with its line ends, and the markers.
    ASSERT_EQ(s.pc_names(), (std::vector<std::string>{"Brief.kvi", "Brief.kvr"}));
    const Bytes kvr = read_bytes(s.pc.path / "Brief.kvr");
    EXPECT_EQ(std::string(kvr.begin(), kvr.end()), "Brief\r\nLieber Hans,\r\n");
    const Bytes kvi = read_bytes(s.pc.path / "Brief.kvi");
    ASSERT_EQ(kvi.size(), 43u + 16u + 10u);
    EXPECT_EQ(Bytes(kvi.begin() + 43, kvi.begin() + 59), info);
    EXPECT_EQ(Bytes(kvi.begin() + 59, kvi.end()), (Bytes{0, 0, 0, 0, 7, 8, 0, 0, 0, 200}));

    // And the device got back what it sent.
    const Bytes stream = sim::device_stream_from_text("Brief\rLieber Hans,\r", {{0, 7}, {6, 200}}).bytes;
    EXPECT_EQ(read_bytes(s.device.path / "back" / "1.stream"), stream);
    EXPECT_EQ(read_bytes(s.device.path / "back" / "1.info"), info);
    const Bytes opening = read_bytes(s.device.path / "back" / "1.opening");
    ASSERT_EQ(opening.size(), 66u);
    EXPECT_EQ(opening[2], stream.size());
    EXPECT_EQ(opening[6], 2);  // b4: 16 bytes of information data
}

TEST(ScriptDocuments, PlannedFaultsBreakTheTransferWhereAsked) {
    DocumentScript s;
    std::ofstream(s.device_file("info.bin")) << "8 bytes.";
    s.run(R"(connect 5000
send-text "Erster Brief, siebzig Zeichen lang: ....................................." silent-after=1
reconnect 20000
send-text "Zweiter Brief" corrupt=0
reconnect 20000
send-text "Dritter Brief" info=$/info.bin silent-after-info=0
reconnect 20000
send-text "Vierter Brief, siebzig Zeichen lang: ...................................." drop=1
reconnect 20000
send-text "Fünfter Brief" refusal-ms=500
quit
)");
    ASSERT_TRUE(s.result.ok) << s.result.message;
    // Only the last one arrived whole; it also cleared the temporary files
    // the interrupted ones left.
    EXPECT_EQ(s.pc_names(), (std::vector<std::string>{"Fünfter Brief.kvi", "Fünfter Brief.kvr"}));
}

// The device's answers go wrong in the middle of a copy from the PC: the PC
// reports a transmission error (a corrupted ack), or the link breaks (a lost
// byte, silence) and the PC connects anew; a copy after that goes through
// whole.
TEST(ScriptDocuments, PlannedFaultsInTheMiddleOfACopy) {
    DocumentScript s;
    const std::string text(200, 'n');  // the opening block and four text blocks
    std::ofstream(s.pc.path / "notiz.txt") << text;
    s.run(std::string(R"(connect 5000
copy-fault corrupt 2
chord thumb+k
chord thumb+j
copy-fault drop 3
chord thumb+k
fails chord thumb+j
reconnect 20000
copy-fault silent 1
chord thumb+k
fails chord thumb+j
reconnect 20000
chord thumb+k
chord thumb+j
save-received $/back
quit
)"));
    ASSERT_TRUE(s.result.ok) << s.result.message;
    EXPECT_GE(std::count(s.spoken.begin(), s.spoken.end(), "Übertragungsfehler"), 1);
    // Four copies began; the last one went whole.
    const Bytes whole(text.begin(), text.end());
    EXPECT_EQ(read_bytes(s.device.path / "back" / "4.stream"), whole);
    for (const char* cut : {"1.stream", "2.stream", "3.stream"})
        EXPECT_NE(read_bytes(s.device.path / "back" / cut), whole) << cut;
    EXPECT_EQ(s.pc_names(), (std::vector<std::string>{"notiz.txt"}));
}

TEST(ScriptDocuments, FailuresSayWhatHappened) {
    struct Case {
        const char* script;
        const char* why;
    };
    const Case cases[] = {
        {"send-text \"x\" corrupt=1", "line 2: send-text: the document went whole: it has no text block 1"},
        {"send-text \"x\" silent-after=1", "it has no text block 1"},
        {"send-text \"x\" silent-after-info=0", "it has no information block 0"},
        {"send-document $/missing.bin", "cannot read the device bytes"},
        {"send-text \"x\" info=$/missing.bin", "cannot read the information data"},
        {"send-text \"x\" info=$/script.kvs", "without b4= it must be a multiple of 8 bytes, at most 2040"},
        {"send-text \"x\"\nexpect-received 2", "line 3: expect-received: the device took 0 documents, not 2 (and refused 0)"},
        {"expect-refusals 1", "the device refused 0 documents, not 1"},
        {"save-received $/script.kvs", "cannot create"},
    };
    for (const Case& c : cases) {
        DocumentScript s;
        std::ofstream(s.device_file("script.kvs")) << "five.";
        s.run(std::string("connect 5000\n") + c.script + "\n");
        EXPECT_FALSE(s.result.ok) << c.script;
        EXPECT_NE(s.result.message.find(c.why), std::string::npos) << c.script << " gave: " << s.result.message;
    }
}

}  // namespace
}  // namespace kivro::test
