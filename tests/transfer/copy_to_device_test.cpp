// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "send_fixture.h"

namespace kivro::test {
namespace {

using Texts = std::vector<std::string>;

// Fixture for the copy and save tests. Everything the device speaks is collected in `heard` in
// order, so a test can compare either the whole list or only its end.
struct Copy : SendFixture {
    // The last n things spoken.
    Texts tail(std::size_t n) const {
        // The count is clamped with min, so asking for more entries than were spoken returns the
        // whole list. For example, with 3 entries heard, tail(5) gives all 3.
        return Texts(heard.end() - static_cast<long>(std::min(n, heard.size())), heard.end());
    }
};

// Copying and saving ask the same three-part question and differ only in the verb. The copy form
// is the one expected whenever exactly one file would go to the device's normal memory.
const Texts kAskCopy{"eine datei", "vom P C kopieren?", "ja, nein, Abbruch?"};
const Texts kAskSave{"eine datei", "vom P C speichern?", "ja, nein, Abbruch?"};

// Need of one file: plain files T = length + 29, S = 10; documents T = length
// + 16, S = 12 u. Copy needs T + S of the normal memory.
TEST_F(Copy, MemoryComparisonForCopy) {
    struct Case {
        const char* what;
        std::size_t text_length;   // plain file of this many bytes
        // Free normal memory reported by the simulated device, in bytes; it is compared against T
        // + S.
        std::int32_t g;
        transfer::CopyRequest result;
        Texts spoken;
    };
    // Worked numbers for a 100-byte plain file: T = 100 + 29 = 129 and S = 10, so the need is 139.
    // With g = 139 the copy is asked; with 138 it is refused. The spoken kilobyte figures in the
    // refusals are compared verbatim.
    const Case cases[] = {
        {"g = T + S is enough", 100, 139, transfer::CopyRequest::Asked, kAskCopy},
        {"one byte short", 100, 138, transfer::CopyRequest::NotPossible,
         {"zu wenig Speicher vorhanden", "1", "kilobait benötigt", "0", "Kilobait frei"}},
        {"T + S = 2048, g = 1000", 2009, 1000, transfer::CopyRequest::NotPossible,
         {"zu wenig Speicher vorhanden", "3", "kilobait benötigt", "0", "Kilobait frei"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared on each pass so that each case's spoken list is compared on its own.
        heard.clear();
        folder.write("a.txt", std::string(c.text_length, 'a'));
        set_names({"a.txt"});
        kivro.free_normal = c.g;
        start_device();
        // Argument 0 selects copying; the save tests pass 1 and hear the "speichern" question
        // instead.
        EXPECT_EQ(request(0), c.result);
        drain();
        EXPECT_EQ(heard, c.spoken);
        // Each request queries the device's memory exactly once. The counter is reset so that the
        // next case counts from zero.
        EXPECT_EQ(kivro.memory_queries, 1);
        kivro.memory_queries = 0;
        // The current file is marked whether or not the copy is possible.
        EXPECT_EQ(marks(), (std::vector<bool>{true}));  // the current file was marked
    }
}

TEST_F(Copy, DocumentNeedsItsControlInformation) {
    folder.write("d.kvr", std::string(98, 'd'));
    // The info file gives the length as 100 while the text file holds only 98 bytes. The expected
    // need shows that T is built from the 100.
    folder.write("d.kvi", kvi(100, 2, Bytes(16, 5), {{0, 7}}));
    set_names({"d.kvr"});
    kivro.free_normal = 116 + 24;  // T = 100 + 16, S = 12 * 2
    start_device();
    EXPECT_EQ(request(0), transfer::CopyRequest::Asked);
    drain();
    EXPECT_EQ(heard, kAskCopy);
}

// The save path checks fixed memory. Here 100 free plus the 29 that reorganising adds makes
// exactly T = 129, so the save fits only after a reorganisation.
TEST_F(Copy, SaveComparesFixedMemoryAndReorganisesFirst) {
    folder.write("a.txt", std::string(100, 'a'));  // T = 129, S = 10
    set_names({"a.txt"});
    kivro.free_normal = 5;  // less than S: said, but saving goes on
    kivro.free_fixed = 100;
    kivro.reorganise_adds = 29;
    start_device(2);
    EXPECT_EQ(request(1), transfer::CopyRequest::Asked);
    // The request records that the later transfer must reorganise fixed memory before writing.
    EXPECT_TRUE(copier.fix_reorg_needed);
    EXPECT_EQ(yes(1), transfer::CopyResult::Done);
    drain();
    // One reorganisation ran, then the single document was written with the file's bytes
    // unchanged.
    EXPECT_EQ(kivro.reorganisations, 1);
    ASSERT_EQ(kivro.documents.size(), 1u);
    // Saved documents carry mode 1; the plain copy in the core test arrives with mode 0.
    EXPECT_EQ(kivro.documents[0].mode(), 1);
    EXPECT_EQ(kivro.documents[0].stream, Bytes(100, 'a'));
    EXPECT_NE(std::find(bars.history.begin(), bars.history.end(), "Status: Fixspeicher neu ordnen!"),
              bars.history.end());
    // The normal-memory warning comes before the save question, because free_normal (5) is below S
    // (10).
    Texts want{"Zu wenig Speicher vorhanden"};
    want.insert(want.end(), kAskSave.begin(), kAskSave.end());
    want.push_back("Menü Dateiverwaltung empfangen");
    EXPECT_EQ(heard, want);
    // A successful save clears the mark the request had set.
    EXPECT_EQ(marks(), (std::vector<bool>{false}));
}

// T = 2000 + 29 = 2029 exceeds 1500 + 500 = 2000 even after reorganising, so the request is
// refused. The reorganisation flag is still set.
TEST_F(Copy, SaveWithoutEnoughFixedMemory) {
    folder.write("a.txt", std::string(2000, 'a'));  // T = 2029
    set_names({"a.txt"});
    kivro.free_fixed = 1500;
    kivro.reorganise_adds = 500;
    start_device();
    EXPECT_EQ(request(1), transfer::CopyRequest::NotPossible);
    drain();
    EXPECT_EQ(heard, (Texts{"Zu wenig Fixspeicher vorhanden", "2", "Kilobait benötigt", "1", "Kilobait frei"}));
    EXPECT_TRUE(copier.fix_reorg_needed);
}

TEST_F(Copy, CurrentFileSentWhenNothingIsMarked) {
    folder.write("a.txt", "eins");
    folder.write("b.txt", "zwei");
    set_names({"a.txt", "b.txt"});
    files.set_index(1);
    start_device(2);
    EXPECT_EQ(request(0), transfer::CopyRequest::Asked);
    // With nothing marked, the request marks the current file (index 1) and only that one.
    EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
    EXPECT_EQ(yes(0), transfer::CopyResult::Done);
    drain();
    ASSERT_EQ(kivro.documents.size(), 1u);
    EXPECT_EQ(kivro.documents[0].name(), "b.txt");
    // After the transfer the sent file's mark is cleared again.
    EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
    // One file: no sent-count.
    EXPECT_EQ(tail(2), (Texts{"ja, nein, Abbruch?", "Menü Dateiverwaltung empfangen"}));
}

TEST_F(Copy, EmptyFileList) {
    start_device();
    // With no files at all, the request is refused without a question and the device hears a "not
    // found" message.
    EXPECT_EQ(request(0), transfer::CopyRequest::NotPossible);
    drain();
    EXPECT_EQ(heard, (Texts{"keine datei", "gefunden, Menü Dateiverwaltung Empfangen"}));
}

// Free memory 100 holds a.txt (10 + 29 + 10 = 49) but not b.txt (500 + 39). The device refuses
// b.txt, which ends the whole transfer, so c.txt is never sent.
TEST_F(Copy, ThreeFilesTheSecondRefused) {
    folder.write("a.txt", std::string(10, 'a'));
    folder.write("b.txt", std::string(500, 'b'));
    folder.write("c.txt", std::string(10, 'c'));
    set_names({"a.txt", "b.txt", "c.txt"});
    mark({0, 1, 2});
    kivro.free_normal = 100;
    start_device();
    // yes() is called without a prior request; the three marked files are the ones sent.
    EXPECT_EQ(yes(0), transfer::CopyResult::Done);
    drain();
    ASSERT_EQ(kivro.documents.size(), 1u);
    EXPECT_EQ(kivro.documents[0].stream, Bytes(10, 'a'));
    EXPECT_EQ(kivro.refusals, 1);
    // Only the sent file loses its mark. The refused file and the one never tried stay marked,
    // which the spoken "2 Dateien bleiben markiert" also reports.
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(heard, (Texts{"zu wenig Speicher in kivro", "zu wenig Speicher, Übertragung abgebrochen", "2",
                            "Dateien", "bleiben markiert", "Menü Dateiverwaltung empfangen"}));
}

TEST_F(Copy, EachFileAnnouncedWithTheBlankKeyAndCounted) {
    folder.write("a.txt", "A");
    folder.write("b.txt", "B");
    set_names({"a.txt", "b.txt"});
    mark({0, 1});
    start_device();
    // The second argument makes each file announced before it is sent: the speech starts with
    // "Datei", holds "kopieren" once per file, and ends with the count of files copied.
    EXPECT_EQ(yes(0, true), transfer::CopyResult::Done);
    drain();
    EXPECT_EQ(kivro.documents.size(), 2u);
    ASSERT_GE(heard.size(), 5u);
    EXPECT_EQ(heard.front(), "Datei");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "kopieren"), 2);
    EXPECT_EQ(tail(4), (Texts{"2", "Dateien", "kopiert", "Menü Dateiverwaltung empfangen"}));
}

// The reported size of doc.kvr is 5, taken from its valid info file rather than the 3 bytes on
// disk. For the partly valid teil.kvr the size is 3, the length of the file itself.
TEST_F(Copy, FileInformation) {
    folder.write("zehn.txt", "0123456789");
    folder.write("doc.kvr", "ABC");
    folder.write("doc.kvi", kvi(5, 0, {}, {{2, 7}}));
    folder.write("teil.kvr", "ABC");
    folder.write("teil.kvi", kvi(4, 0, {}, {}));
    struct Case {
        const char* name;
        Texts tail;
    };
    const Case cases[] = {
        {"zehn.txt", {"Größe", "10", "bait"}},
        {"doc.kvr", {"Größe", "5", "bait", "gültige Informationsdatei gefunden"}},
        {"teil.kvr", {"Größe", "3", "bait", "teilweise gültige Informationsdatei gefunden"}},
        {"fehlt.txt", {"Datei nicht gültig"}},
    };
    // fehlt.txt is never written, so its answer is only "Datei nicht gültig".
    start_device(4);
    for (const auto& c : cases) {
        copier.announce_file_info(c.name);
        end_command();
    }
    drain();
    // Each answer: the name first (parse_text), then what the file is.
    std::size_t at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search starts where the previous answer ended, so the answers must appear in case
        // order.
        auto it = std::search(heard.begin() + static_cast<long>(at), heard.end(), c.tail.begin(), c.tail.end());
        ASSERT_NE(it, heard.end());
        EXPECT_GT(it - heard.begin(), static_cast<long>(at));  // something (the name) came before
        at = static_cast<std::size_t>(it - heard.begin()) + c.tail.size();
    }
    // Nothing may be spoken after the last answer.
    EXPECT_EQ(at, heard.size());
}

// A file too large for the length field: never announced with a wrapped
// length; the user hears why, and it stays marked.
TEST_F(Copy, FileTooLargeForTheDeviceStaysMarked) {
    opt.switch_binary = true;
    const auto big = folder.write("riesig.bin", "");
    // The file is 5 × 2^29 = 2,684,354,560 bytes, which is larger than any signed 32-bit value.
    std::filesystem::resize_file(big, std::uintmax_t{5} << 29);  // 2.5 GiB, sparse
    folder.write("klein.txt", "k");
    set_names({"riesig.bin", "klein.txt"});
    mark({0, 1});
    start_device(3);
    copier.announce_file_info("riesig.bin");
    end_command();
    // The question speaks of one file, so the too-large file is left out of the count.
    EXPECT_EQ(request(0), transfer::CopyRequest::Asked);  // only the small file counts
    EXPECT_EQ(yes(0), transfer::CopyResult::Done);
    drain();
    EXPECT_TRUE(kivro.documents.empty());
    // The too-large file ends the transfer before anything is sent, so both files keep their marks
    // and the device receives no document.
    EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
    EXPECT_EQ(bars.status(), "Status: Datei zu groß");
    const Texts answer{"Datei zu groß", "eine datei", "vom P C kopieren?", "ja, nein, Abbruch?",
                       "Datei zu groß", "zu wenig Speicher, Übertragung abgebrochen", "2", "Dateien",
                       "bleiben markiert", "Menü Dateiverwaltung empfangen"};
    EXPECT_EQ(tail(answer.size()), answer);
}

TEST_F(Copy, ReorganisationThatNeverEnds) {
    folder.write("a.txt", "a");
    set_names({"a.txt"});
    mark({0});
    copier.fix_reorg_needed = true;
    // A reorganisation that takes 600 s on the device, far longer than the copier will wait.
    kivro.reorganise_ms = 600000;
    start_device();
    const std::int64_t t0 = world.now_ms();
    // The reorganisation flag set above makes carry_out_copy start with a reorganisation. The
    // copier gives up after roughly 430 to 445 s of the world's clock, drops the link and sends
    // nothing.
    EXPECT_EQ(copier.carry_out_copy(1, false), transfer::CopyResult::Broken);
    const std::int64_t waited = world.now_ms() - t0;
    EXPECT_GT(waited, 430000);
    EXPECT_LT(waited, 445000);
    EXPECT_FALSE(channel.link_active());
    EXPECT_EQ(bars.status(), "Status: Fixspeicher ordnen: Fehler");
    EXPECT_TRUE(kivro.documents.empty());
    EXPECT_EQ(marks(), (std::vector<bool>{true}));
    drain();
}

TEST_F(Copy, QuitDuringTheAnalysisAsksNothing) {
    folder.write("a.txt", "a");
    set_names({"a.txt"});
    start_device();
    // The quit flag is set before the request, so the analysis stops before any memory query or
    // speech. It is reset so that the drain can finish normally.
    stop.quit_flag = true;
    EXPECT_EQ(copier.request_copy(0), transfer::CopyRequest::Broken);
    stop.quit_flag = false;
    end_and_drain();
    EXPECT_EQ(kivro.memory_queries, 0);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Copy, NoMemoryReportIsALinkFailure) {
    folder.write("a.txt", "a");
    set_names({"a.txt"});
    start_device(1, [](sim::Device& d) {
        // Acknowledges the query but never reports.
        d.add_handler([](sim::Device& dev, const Bytes& b) {
            // The handler matches the memory query by its size and second byte and answers only
            // with a control block, so no memory report ever arrives.
            return b.size() == 68 && b[1] == 12 && dev.send_block(sim::Device::control(241));
        });
    });
    // A missing memory report makes the request Broken rather than NotPossible, and the file it
    // marked stays selected.
    EXPECT_EQ(copier.request_copy(0), transfer::CopyRequest::Broken);
    EXPECT_TRUE(files.selected(0));
    drain();  // the main loop would now find the link broken
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace kivro::test
