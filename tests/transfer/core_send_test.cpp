// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, save and file information through the whole core: the device's key
// chords reach the dispatcher, which hands them to the transfer.
#include <gtest/gtest.h>

#include <memory>

#include "fake_world_core.h"
#include "platform/fs/mounts.h"
#include "send_fixture.h"
#include "sim/chords.h"

namespace kivro::test {
namespace {

// Runs the full core against a simulated device. The temporary folder is the only volume, and
// `kivro` collects the documents the device receives.
struct CoreSend : ::testing::Test, FakeWorldCore {
    TempFolder folder;
    platform::fs::FixedVolumeSource volumes{{folder.path.string()}};
    sim::DocumentsIn kivro;

    // Rethrows anything the device side raised, so a failure in the device script fails the test.
    ~CoreSend() override { world.rethrow_device_error(); }

    void start() {
        // The core must be built and started before session() runs it.
        build_core(volumes, folder.path.string());
        core->startup();
    }

    // Presses the chords in one connection; returns what the device heard.
    std::vector<std::string> session(const std::vector<std::string>& chords) {
        std::vector<std::string> heard;
        // The device script runs alongside core->run(). When it finishes, the core is told to
        // quit, which makes run() return.
        world.run_device([&](sim::DeviceLink& l) {
            sim::Device d(l);
            d.sw_hs = true;
            kivro.install(d);
            if (!d.accept_connection(10000)) return;
            for (const auto& c : chords) {
                // Only speech added after this mark belongs to the current chord. Numbers are
                // turned into decimal text so they compare like words.
                const std::size_t mark = d.spoken.size();
                ASSERT_TRUE(sim::press(d, c)) << c;
                for (std::size_t k = mark; k < d.spoken.size(); ++k)
                    heard.push_back(d.spoken[k].kind == sim::Spoken::Kind::Number
                                        ? std::to_string(d.spoken[k].number)
                                        : d.spoken[k].text);
            }
        });
        // Clears any earlier quit, so run() does not return at once.
        core->clear_quit();
        world.on_device_finished([this] { core->quit(); });
        core->run();
        return heard;
    }
};

TEST_F(CoreSend, CopyThenYesSendsTheCurrentFile) {
    folder.write("brief.txt", "Hallo\r\nWelt");
    start();
    const auto heard = session({"thumb+k", "thumb+j"});
    ASSERT_EQ(kivro.documents.size(), 1u);
    EXPECT_EQ(kivro.documents[0].name(), "brief.txt");
    // The file's CR LF reaches the device as a lone CR: "Hallo\r\nWelt" arrives as "Hallo\rWelt".
    EXPECT_EQ(kivro.documents[0].stream, bytes_of("Hallo\rWelt"));
    EXPECT_EQ(kivro.documents[0].mode(), 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"eine datei", "vom P C kopieren?", "ja, nein, Abbruch?",
                                               "Menü Dateiverwaltung empfangen"}));
    // After a successful send the current file is no longer selected.
    EXPECT_FALSE(files->selected(0));
}

TEST_F(CoreSend, FileInformationOfTheCurrentFile) {
    folder.write("zehn.txt", "0123456789");
    start();
    // This chord asks for file information on the current file; the answer ends with size, number
    // and unit.
    const auto heard = session({"thumb+d"});
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(heard.end() - 3, heard.end()),
              (std::vector<std::string>{"Größe", "10", "bait"}));
}

}  // namespace
}  // namespace kivro::test
