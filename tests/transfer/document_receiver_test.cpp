// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/resource.h>

#include <csignal>
#include <numeric>

#include "receive_fixture.h"

namespace kivro::test {
namespace {

using platform::RenameResult;
// Used to spell out stored line ends: each CR in the text stream becomes CR LF in the .kvr file.
constexpr std::uint8_t CR = 0x0D, LF = 0x0A;


TEST_F(ReceiveFixture, StoresTextHeaderInformationAndMarkers) {
    using namespace std::string_literals;
    // Markers inside the second line, one of them right before the 0 byte.
    const auto stream = sim::device_stream_from_text("Brief an Müller\rZeile\0zwei\r"s, {{18, 9}, {21, 200}});
    sim::OutgoingDocument doc = document_of(stream.bytes);
    // b4 = 1 announces 8 bytes of information data, matching the eight bytes of doc.info and the 8
    // passed to split_kvi; the .kvi header keeps that value at byte 4.
    doc.b4 = 1;
    doc.info = {1, 2, 3, 4, 5, 6, 7, 8};
    doc.header[8] = 0x55;   // device field, stored as received
    doc.header[17] = 1;     // mode
    ASSERT_EQ(receive(doc), transfer::ReceiveResult::Stored);
    EXPECT_TRUE(sent.complete);
    EXPECT_FALSE(sent.refused);
    EXPECT_TRUE(channel.link_active());

    // The name is taken from the first line and written to disk as UTF-8, while the .kvr keeps the
    // single byte 0xFC for ü. The two marker records are absent from the .kvr and appear only in
    // the .kvi.
    const std::string name = "Brief an Müller";  // UTF-8 on the disk
    EXPECT_EQ(dir.names(), (std::vector<std::string>{name + ".kvi", name + ".kvr"}));
    EXPECT_EQ(dir.read(name + ".kvr"), (Bytes{'B', 'r', 'i', 'e', 'f', ' ', 'a', 'n', ' ', 'M', 0xFC, 'l', 'l', 'e', 'r', CR,
                                              LF, 'Z', 'e', 'i', 'l', 'e', 0, 'z', 'w', 'e', 'i', CR, LF}));
    const KviParts kvi = split_kvi(dir.read(name + ".kvi"), 8);
    EXPECT_EQ(kvi.signature, "kivro-Informationsdatei\r\n");
    EXPECT_EQ(kvi.length, static_cast<std::int32_t>(stream.bytes.size()));
    EXPECT_EQ(kvi.header[4], 1);
    EXPECT_EQ(kvi.header[8], 0x55);
    EXPECT_EQ(kvi.header[17], 1);
    EXPECT_EQ(kvi.info, doc.info);
    Bytes markers;
    for (auto [pos, code] : stream.markers) {
        const Bytes r = marker_record(pos, code);
        markers.insert(markers.end(), r.begin(), r.end());
    }
    EXPECT_EQ(kvi.markers, markers);
    // Status ends with "fertig", and the file list is refreshed exactly once per stored document.
    EXPECT_EQ(statuses().back(), "fertig");
    EXPECT_EQ(files.refreshes, 1);
}

// The examples every implementation must get right.
TEST_F(ReceiveFixture, ListedExamples) {
    struct Case {
        const char* what;
        Bytes stream;
        std::string name;
        Bytes kvr;
        Bytes markers;
        std::int32_t length;
    };
    // The bytes 0 and 9 after "Hallo" are a marker at position 5 with code 9. They are removed
    // from the .kvr, and in the name they become a blank next to the existing space, giving two
    // spaces.
    const Bytes hallo = {'H', 'a', 'l', 'l', 'o', 0, 9, ' ', 'W', 'e', 'l', 't'};
    // A run of CRs across the end of the first block.
    Bytes across(63, 'a');
    across.insert(across.end(), {CR, CR, 'b'});
    Bytes across_text(63, 'a');
    across_text.insert(across_text.end(), {CR, LF, CR, LF, 'b'});
    const std::vector<Case> cases{
        {"f = 0 still takes one text block and is stored as kivro", {}, "kivro", {}, {}, 0},
        // The marker's code 9 stands in the first line like a tab: a blank in the name.
        {"marker after the fifth byte", hallo, "Hallo  Welt", {'H', 'a', 'l', 'l', 'o', ' ', 'W', 'e', 'l', 't'},
         marker_record(5, 9), 12},
        {"CR CR in text mode", {'A', CR, CR, 'B'}, "A", {'A', CR, LF, CR, LF, 'B'}, {}, 3},
        {"a CR run across two blocks", across, std::string(30, 'a'), across_text, {}, 65},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        files.set_path(here.path);
        ASSERT_EQ(receive(document_of(c.stream)), transfer::ReceiveResult::Stored);
        EXPECT_GE(sent.text_blocks, 1);
        EXPECT_EQ(here.names(), (std::vector<std::string>{c.name + ".kvi", c.name + ".kvr"}));
        EXPECT_EQ(here.read(c.name + ".kvr"), c.kvr);
        const KviParts kvi = split_kvi(here.read(c.name + ".kvi"), 0);
        EXPECT_EQ(kvi.markers, c.markers);
        EXPECT_EQ(kvi.length, c.length);
    }
}

// 100 bytes from 32 upward hold no CR. The first 64-byte block makes 64 of 100, so the statuses
// are 0% before any block, 64% after the first, then "fertig".
TEST_F(ReceiveFixture, PercentagesOfTwoBlocksThenFertig) {
    Bytes stream(100);
    std::iota(stream.begin(), stream.end(), std::uint8_t{32});
    ASSERT_EQ(receive(document_of(stream)), transfer::ReceiveResult::Stored);
    EXPECT_EQ(sent.text_blocks, 2);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"empfangen: 0%", "empfangen: 64%", "fertig"}));
}

// b4 = 10 announces 10 × 8 = 80 bytes. The information arrives as two 64-byte blocks (128 bytes);
// only the first 80 are kept, and the other 48 must not be read as markers.
TEST_F(ReceiveFixture, InformationDataOfTheAnnouncedSizeFromTwoBlocks) {
    Bytes info(128);
    std::iota(info.begin(), info.end(), std::uint8_t{0});
    sim::OutgoingDocument doc = document_of_text("x");
    doc.b4 = 10;  // 80 bytes
    doc.info = info;
    ASSERT_EQ(receive(doc), transfer::ReceiveResult::Stored);
    EXPECT_EQ(sent.info_blocks, 2);
    const KviParts kvi = split_kvi(dir.read("x.kvi"), 80);
    EXPECT_EQ(kvi.info, Bytes(info.begin(), info.begin() + 80));
    EXPECT_TRUE(kvi.markers.empty());  // the surplus of the second block is dropped
}

// The .kvi holds 43 bytes besides the information; the information is sent as 5 blocks of 64 = 320
// bytes, of which 264 are kept.
TEST_F(ReceiveFixture, InformationSizeCountsTheHighPartAs32) {
    sim::OutgoingDocument doc = document_of_text("x");
    doc.b4 = 1;
    doc.b5 = 1;  // (1 × 32 + 1) × 8 = 264 bytes
    doc.info = Bytes(5 * 64, 0xAB);
    ASSERT_EQ(receive(doc), transfer::ReceiveResult::Stored);
    EXPECT_EQ(dir.read("x.kvi").size(), 43u + 264u);
}

// The stored text is the shorter of announced and received: 70 of 100 sent gives 70, and 500
// announced with 100 sent gives 100.
TEST_F(ReceiveFixture, AnnouncedLengthShorterOrLongerThanSent) {
    struct Case {
        const char* what;
        std::int32_t announced;
        std::string kvr;
    };
    const std::vector<Case> cases{
        {"the surplus is not stored", 70, std::string(70, 'a')},
        {"fewer bytes than announced: what arrived", 500, std::string(100, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        files.set_path(here.path);
        sim::OutgoingDocument doc = document_of(Bytes(100, 'a'));
        doc.announced = c.announced;
        ASSERT_EQ(receive(doc), transfer::ReceiveResult::Stored);
        // The name is the first line cut to 30 bytes.
        const std::string name(30, 'a');
        EXPECT_EQ(here.text(name + ".kvr"), c.kvr);
        EXPECT_EQ(split_kvi(here.read(name + ".kvi"), 0).length, static_cast<std::int32_t>(c.kvr.size()));
    }
}

// A suffix is needed when either the .kvr or the .kvi of a base name exists; files already present
// keep their content, and the name check is case sensitive.
TEST_F(ReceiveFixture, TakenNamesGetTheNextSuffix) {
    struct Case {
        std::vector<std::string> existing;
        std::string stored_as;
    };
    const std::vector<Case> cases{
        {{"kivro.kvr"}, "kivro_0"},
        {{"kivro.kvi"}, "kivro_0"},
        {{"kivro.kvr", "kivro_0.kvi"}, "kivro_1"},
        {{"KIVRO.kvr"}, "kivro"},  // names differ by case on Linux
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored_as);
        TempDir here;
        files.set_path(here.path);
        for (const auto& n : c.existing) here.write(n, "mine " + n);
        // The first line is empty, so the default name "kivro" is used, and the lone CR is stored
        // as CR LF.
        ASSERT_EQ(receive(document_of({CR, 'x'})), transfer::ReceiveResult::Stored);
        EXPECT_EQ(here.text(c.stored_as + ".kvr"), "\r\nx");
        EXPECT_TRUE(here.has(c.stored_as + ".kvi"));
        for (const auto& n : c.existing) EXPECT_EQ(here.text(n), "mine " + n);
        EXPECT_EQ(here.names().size(), c.existing.size() + 2);
    }
}

// A 40-byte first line names the file with 30 'b'. Since that name is taken, it is cut to 25
// before "_0" is added, giving 27 characters.
TEST_F(ReceiveFixture, LongNamesAreCutTo25BeforeTheSuffix) {
    const std::string name(30, 'b');
    dir.write(name + ".kvr", "mine");
    ASSERT_EQ(receive(document_of(Bytes(40, 'b'))), transfer::ReceiveResult::Stored);
    EXPECT_TRUE(dir.has(std::string(25, 'b') + "_0.kvr"));
    EXPECT_EQ(dir.text(name + ".kvr"), "mine");
}

// Another program takes the chosen name after the check and before the final
// naming: its file stays as it is and the document moves on to the next suffix.
TEST_F(ReceiveFixture, NameTakenBetweenCheckAndNaming) {
    struct Case {
        const char* what;
        std::string appears;  // the file that appears just before that naming step
        int step;             // 0 the text file's naming, 1 the information file's
    };
    const std::vector<Case> cases{
        {"text file name taken", "kivro.kvr", 0},
        {"information file name taken", "kivro.kvi", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        files.set_path(here.path);
        int calls = 0;
        // The hook runs for each final naming, the text file first (0) and the information file
        // second (1). It writes the conflicting file just before the chosen call and relies on
        // rename_noreplace refusing to overwrite it, which makes the receiver move on to kivro_0.
        receiver.rename_step = [&](platform::Folder& folder, const std::string& from, const std::string& to) {
            if (calls++ == c.step) here.write(c.appears, "written meanwhile");
            return folder.rename_noreplace(from, to);
        };
        ASSERT_EQ(receive(document_of({CR, 'x'})), transfer::ReceiveResult::Stored);
        EXPECT_EQ(here.text(c.appears), "written meanwhile");
        EXPECT_EQ(here.text("kivro_0.kvr"), "\r\nx");
        EXPECT_TRUE(here.has("kivro_0.kvi"));
        // No half document under the first name, no temporary file left.
        EXPECT_EQ(here.names(), (std::vector<std::string>{c.appears, "kivro_0.kvi", "kivro_0.kvr"}));
    }
}

TEST_F(ReceiveFixture, TargetFolderIsFixedAtTheStart) {
    TempDir elsewhere;
    const std::string original = dir.path;
    const std::string moved = dir.path + "-moved";
    // While the blocks come, the user browses to another folder and the
    // folder itself is renamed; the process's current folder is a third one.
    bars.on_event = [&](const platform::SessionEvent& e) {
        // The 0% progress event comes before any block is stored. Changing the browsed path and
        // renaming the target folder at that moment must not redirect the output, so the files
        // must land in the folder as opened at the start, which is found again under its original
        // path once renamed back.
        if (const auto* p = std::get_if<platform::ReceiveProgress>(&e); p && p->percent == 0) {
            files.set_path(elsewhere.path);
            std::filesystem::rename(original, moved);
        }
    };
    // The working directory is switched to a third, empty folder to show no relative path is used.
    // It and the folder name are restored before the asserts, so a failing ASSERT leaves neither
    // the process nor the TempDir cleanup in the wrong place.
    const auto cwd = std::filesystem::current_path();
    TempDir current;
    std::filesystem::current_path(current.path);
    sim::OutgoingDocument doc = document_of_text(std::string(200, 'z'));
    const std::optional<transfer::ReceiveResult> r = receive(doc);
    std::filesystem::current_path(cwd);
    std::filesystem::rename(moved, original);
    ASSERT_EQ(r, transfer::ReceiveResult::Stored);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{std::string(30, 'z') + ".kvi", std::string(30, 'z') + ".kvr"}));
    EXPECT_TRUE(elsewhere.names().empty());
    EXPECT_TRUE(current.names().empty());
}

}  // namespace
}  // namespace kivro::test
