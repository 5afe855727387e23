// SPDX-License-Identifier: GPL-3.0-or-later
// What a reception leaves behind when it fails: a lost link ends it with the
// temporary files as they are; any other error gets the refusal reply and
// leaves no document under a final name. The user's own files are never touched.
#include <sys/resource.h>

#include <csignal>

#include "receive_fixture.h"

namespace kivro::test {
namespace {

using platform::RenameResult;

const std::string kTempKvr(transfer::kTempText);
const std::string kTempKvi(transfer::kTempInfo);

struct FailureCase {
    const char* what;
    std::function<bool(ReceiveFixture&, TempDir&, sim::OutgoingDocument&)> setup;  // false: skip
    transfer::ReceiveResult result;
    bool ready;           // the device got the ready reply
    bool refused;         // the device got the refusal reply
    bool link_active;
    std::vector<std::string> left;  // what stands in the folder besides the user's file
};

sim::DocumentSendResult opening_only(sim::Device& d) {
    // Sends the opening block, then no longer listens.
    sim::DocumentSendResult r;
    Bytes opening(66, 0);
    opening[1] = 1;
    r.opened = d.send_block(opening) && d.expect_ack(d.byte_timeout_ms);
    return r;
}

// Each case runs in a fresh folder that already holds the user's Brief.kvr. After the reception,
// the test checks which replies the device got, whether the link is still up, and exactly which
// names stand in the folder.
TEST_F(ReceiveFixture, LinkFailureVersusRefusal) {
    // Builds a setup that makes only renames to a target ending in ext return how; every other
    // rename goes through to the folder as usual.
    auto fail_naming_of = [](std::string ext, RenameResult how) {
        return [ext, how](ReceiveFixture& f, TempDir&, sim::OutgoingDocument&) {
            f.receiver.rename_step = [ext, how](platform::Folder& folder, const std::string& from,
                                                const std::string& to) {
                // The last four characters of the target are compared with ext, so ".kvr" and
                // ".kvi" can each be failed alone.
                if (to.size() >= 4 && to.substr(to.size() - 4) == ext) return how;
                return folder.rename_noreplace(from, to);
            };
            return true;
        };
    };
    const std::vector<FailureCase> cases{
        {"silence after the first of two text blocks",
         [](ReceiveFixture&, TempDir&, sim::OutgoingDocument& d) {
             // The first text block arrives, then the device goes quiet; both temporary files stay
             // behind, as in the other LinkFailed cases.
             d.silent_after_text_blocks = 1;
             return true;
         },
         transfer::ReceiveResult::LinkFailed,
         true,
         false,
         false,
         {kTempKvi, kTempKvr}},
        {"a text block with a bad checksum",
         [](ReceiveFixture&, TempDir&, sim::OutgoingDocument& d) {
             d.corrupt_text_block = 1;
             return true;
         },
         transfer::ReceiveResult::LinkFailed,
         true,
         false,
         false,
         {kTempKvi, kTempKvr}},
        {"silence after an information block",
         [](ReceiveFixture&, TempDir&, sim::OutgoingDocument& d) {
             d.b4 = 16;
             d.info = Bytes(128, 7);
             d.silent_after_info_blocks = 1;
             return true;
         },
         transfer::ReceiveResult::LinkFailed,
         true,
         false,
         false,
         {kTempKvi, kTempKvr}},
        {"the target folder is gone",
         [](ReceiveFixture& f, TempDir& here, sim::OutgoingDocument&) {
             // A folder that does not exist; the refusal comes in place of the ready reply, so
             // ready is false and the link stays up.
             f.files.set_path(here.path + "/gone");
             return true;
         },
         transfer::ReceiveResult::Refused,
         false,
         true,
         true,
         {}},
        {"the folder is read-only",
         [](ReceiveFixture&, TempDir& here, sim::OutgoingDocument&) { return here.make_read_only(); },
         transfer::ReceiveResult::Refused,
         false,
         true,
         true,
         {}},
        {"the disk fills up during the text",
         [](ReceiveFixture&, TempDir&, sim::OutgoingDocument&) {
             // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails instead of ending the test
             // process. The soft limit of 1000 bytes is below the 3000-byte text, so the write
             // fails during the text. The hard limit stays infinite so that the limit can be
             // raised again after the reception.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit lim{1000, RLIM_INFINITY};
             return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
         },
         transfer::ReceiveResult::Refused,
         true,
         true,
         true,
         {}},
        {"the file system rejects the final name",
         fail_naming_of(".kvr", RenameResult::Failed),
         transfer::ReceiveResult::Refused,
         true,
         true,
         true,
         {kTempKvi, kTempKvr}},
        {"the information file cannot be named: the text file's name is undone",
         fail_naming_of(".kvi", RenameResult::Failed),
         transfer::ReceiveResult::Refused,
         true,
         true,
         true,
         {kTempKvi, kTempKvr}},
        {"the device does not take the refusal",
         [fail = fail_naming_of(".kvr", RenameResult::Failed)](ReceiveFixture& f, TempDir& t,
                                                               sim::OutgoingDocument& d) {
             // With this set to 0, the device does not wait for the reply after the document, so
             // the refusal is never taken and the result is LinkFailed rather than Refused.
             d.final_reply_ms = 0;
             return fail(f, t, d);
         },
         transfer::ReceiveResult::LinkFailed,
         true,
         false,
         false,
         {kTempKvi, kTempKvr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir here;
        files.set_path(here.path);
        here.write("Brief.kvr", "the user's own");
        // The fixture is shared by all cases, and fail_naming_of replaces rename_step, so the
        // plain rename is put back before each setup.
        receiver.rename_step = [](platform::Folder& folder, const std::string& from, const std::string& to) {
            return folder.rename_noreplace(from, to);
        };
        // The first line makes the document's name Brief, the same as the user's file, so every
        // case also shows that the existing file is not replaced; the 3000 bytes span several
        // blocks.
        sim::OutgoingDocument doc = document_of_text("Brief\r" + std::string(3000, 'x'));
        doc.final_reply_ms = 3000;
        const bool run = c.setup(*this, here, doc);
        // A setup that returned false leaves the reception unrun.
        const std::optional<transfer::ReceiveResult> r = run ? receive(doc) : std::nullopt;
        // The file size limit and write access are restored before any check and before a skip, so
        // later cases and the folder's removal are not hindered.
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        here.set_read_only(false);
        if (!run) {
            std::cout << "skipped: " << c.what << " (cannot be arranged here)\n";
            continue;
        }
        EXPECT_EQ(r, c.result);
        EXPECT_TRUE(sent.opened);
        EXPECT_EQ(sent.ready, c.ready);
        EXPECT_EQ(sent.refused, c.refused);
        EXPECT_EQ(channel.link_active(), c.link_active);
        EXPECT_EQ(here.text("Brief.kvr"), "the user's own");
        std::vector<std::string> want = c.left;
        want.push_back("Brief.kvr");
        std::sort(want.begin(), want.end());
        EXPECT_EQ(here.names(), want);
        // No refresh of the file list means no document was reported as stored.
        EXPECT_EQ(files.refreshes, 0);
        EXPECT_NE(bars.status(), "Status: fertig");
    }
}

// The device takes the acknowledgement of its opening block and then stops listening, so the PC's
// ready reply gets no answer and the link ends.
TEST_F(ReceiveFixture, ReadyReplyThatIsNotTakenIsALinkFailure) {
    EXPECT_EQ(receive_with(opening_only), transfer::ReceiveResult::LinkFailed);
    EXPECT_TRUE(sent.opened);
    EXPECT_FALSE(channel.link_active());
}

TEST_F(ReceiveFixture, RefusalInPlaceOfTheReadyReplyInHardwareHandshake) {
    opt.sw_hs = false;
    files.set_path(dir.path + "/gone");
    EXPECT_EQ(receive(document_of_text("x")), transfer::ReceiveResult::Refused);
    EXPECT_TRUE(sent.refused);
    EXPECT_FALSE(sent.ready);
}

TEST_F(ReceiveFixture, NextReceptionReplacesTheTemporaryFilesOfAnInterruptedOne) {
    sim::OutgoingDocument broken = document_of_text(std::string(200, 'a'));
    broken.silent_after_text_blocks = 1;
    ASSERT_EQ(receive(broken), transfer::ReceiveResult::LinkFailed);
    // Of the 200 bytes, only the first 64-byte text block arrived before the silence, and the
    // temporary text file holds exactly that block.
    EXPECT_EQ(dir.read(kTempKvr).size(), 64u);
    ASSERT_EQ(receive(document_of_text("neu")), transfer::ReceiveResult::Stored);
    // Only the new document's two files remain, so the interrupted reception's temporary files
    // were replaced, not left beside them.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"neu.kvi", "neu.kvr"}));
}

}  // namespace
}  // namespace kivro::test
