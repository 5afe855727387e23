// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "send_fixture.h"
#include "charset/cp1252.h"
#include "transfer/document_receiver.h"
#include "transfer/stream_file.h"

namespace kivro::test {
namespace {

using transfer::StreamResult;

// Fixture that streams files from the temporary folder to the simulated device through a
// DocumentStreamer sharing the copier's context and document files.
struct StreamFile : SendFixture {
    transfer::DocumentStreamer streamer{context, copier.documents()};

    // Streams one file as one command of the device.
    StreamResult stream(const std::string& name, int mode = 0) {
        // The ready block is sent after streaming and the device drained, so the received
        // documents are complete when the caller reads kivro.
        const StreamResult r = streamer.stream_file(folder.path, name, mode);
        end_and_drain();
        return r;
    }
    const sim::ReceivedDocument& only_document() {
        EXPECT_EQ(kivro.documents.size(), 1u);
        // Fails the test unless exactly one document arrived, but still returns a usable
        // reference: a static empty document when none came.
        static const sim::ReceivedDocument none;
        return kivro.documents.empty() ? none : kivro.documents.front();
    }
    // Byte 1 of each block is its type; type 2 blocks carry information data and are skipped,
    // leaving text blocks: 3 when more follow, 4 for the last.
    std::vector<int> text_block_types(const sim::ReceivedDocument& doc) {
        std::vector<int> types;
        for (const auto& b : doc.blocks)
            if (b[1] != 2) types.push_back(b[1]);
        return types;
    }
    std::vector<std::string> sending_status() const { return bars.statuses<platform::SendProgress>(); }
};

// Sets the file's modification time to noon of the given local date.
void set_date(const std::filesystem::path& p, int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    // A value of -1 lets mktime decide whether daylight saving applies on that date, and noon
    // keeps the time away from midnight, so the local date stays as given.
    tm.tm_isdst = -1;
    const auto sys = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    std::filesystem::last_write_time(p, std::chrono::file_clock::from_sys(sys));
}

// A 66-byte block, zero-filled after the given head: byte 1 is the type, and 64 bytes of data
// follow from byte 2.
Bytes block(std::initializer_list<std::uint8_t> head) {
    Bytes b(66, 0);
    std::size_t i = 0;
    for (auto v : head) b[i++] = v;
    return b;
}

class LetterTxt : public StreamFile, public ::testing::WithParamInterface<bool> {};

TEST_P(LetterTxt, OpeningAndTextBlockExactly) {
    // start_device reads opt.sw_hs, so the handshake flag must be set before it.
    opt.sw_hs = GetParam();
    set_date(folder.write("brief.txt", "ABC"), 2024, 3, 5);
    start_device();
    ASSERT_EQ(stream("brief.txt"), StreamResult::Done);
    const auto& doc = only_document();
    // Bytes 2–5 hold the length 3, bytes 12–15 the date as day 5, month 3, year 0x07E8 = 2024, and
    // the name follows from byte 20.
    Bytes opening = block({0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 3, 0xE8, 0x07, 32, 2, 0, 0});
    const std::string name = "brief.txt";
    std::copy(name.begin(), name.end(), opening.begin() + 20);
    EXPECT_EQ(doc.opening, opening);
    ASSERT_EQ(doc.blocks.size(), 1u);
    EXPECT_EQ(doc.blocks[0], block({0, 4, 'A', 'B', 'C'}));
    EXPECT_TRUE(doc.complete);
    EXPECT_EQ(kivro.unexpected, 0);
    // Three bytes fit one block, so there is a single progress report, at 100%.
    EXPECT_EQ(sending_status(), (std::vector<std::string>{"senden 100% brief.txt"}));
    EXPECT_EQ(bars.status(), "Status: Verbindung aktiv");
    EXPECT_TRUE(heard.empty());
}
INSTANTIATE_TEST_SUITE_P(BothHandshakes, LetterTxt, ::testing::Values(true, false));

TEST_F(StreamFile, DateCodeAndBytes) {
    const auto p = folder.write("d.txt", "x");
    set_date(p, 1999, 12, 31);
    // The date code packs year, month and day: 1999 * 65536 + 12 * 256 + 31.
    EXPECT_EQ(transfer::file_date_code(p), 1999 * 65536 + 12 * 256 + 31);
    EXPECT_EQ(transfer::byte_of(0x12345678, 0), 0x78);
    EXPECT_EQ(transfer::byte_of(0x12345678, 3), 0x12);
    // byte_of counts from the lowest byte: byte 3 of -2 is 0xFF because of two's complement.
    EXPECT_EQ(transfer::byte_of(-2, 3), 0xFF);
}

TEST_F(StreamFile, BlockTypesByLength) {
    struct Case {
        std::size_t length;
        std::vector<int> types;
        std::size_t last_fill;
    };
    // 64 bytes fill one last block; 65 need a full type 3 and a last block holding 1 byte; 128
    // give two full blocks; an empty file sends no text block at all.
    const Case cases[] = {{64, {4}, 64}, {65, {3, 4}, 1}, {128, {3, 4}, 64}, {0, {}, 0}};
    // Four commands, one per case, each ended by end_command; a single drain collects all four
    // documents.
    start_device(4);
    for (const auto& c : cases) {
        folder.write("f" + std::to_string(c.length), std::string(c.length, 'q'));
        EXPECT_EQ(streamer.stream_file(folder.path, "f" + std::to_string(c.length), 0), StreamResult::Done);
        end_command();
    }
    drain();
    ASSERT_EQ(kivro.documents.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& doc = kivro.documents[i];
        SCOPED_TRACE(cases[i].length);
        EXPECT_EQ(text_block_types(doc), cases[i].types);
        EXPECT_EQ(doc.stream, Bytes(cases[i].length, 'q'));
        EXPECT_TRUE(doc.complete);
        if (!doc.blocks.empty()) {
            const Bytes& last = doc.blocks.back();
            EXPECT_EQ(std::count(last.begin() + 2, last.end(), 'q'), static_cast<long>(cases[i].last_fill));
        }
    }
}

TEST_F(StreamFile, MarkerPutBackAtItsPosition) {
    folder.write("abc.kvr", "ABC");
    // Length 5 is the 3 text bytes plus the marker pair at position 2; the stored mode is 1.
    folder.write("abc.kvi", kvi(5, 0, {}, {{2, 7}}, 1));
    start_device();
    ASSERT_EQ(stream("abc.kvr", 0), StreamResult::Done);
    const auto& doc = only_document();
    EXPECT_EQ(doc.stream, (Bytes{'A', 'B', 0, 7, 'C'}));
    EXPECT_EQ(doc.announced_length(), 5);
    // The header comes back from the information file, with the mode of this transfer.
    const Bytes header = kvi(5, 0, {}, {}, 0);
    // The 25-byte signature line is skipped, so opening bytes 2–19 are compared with the 18 header
    // bytes of a file built with mode 0.
    EXPECT_TRUE(std::equal(doc.opening.begin() + 2, doc.opening.begin() + 20, header.begin() + 25));
    EXPECT_EQ(doc.mode(), 0);
    // Bytes 20–65 are all zero: a document from a .kvr file carries no name.
    EXPECT_EQ(std::count(doc.opening.begin() + 20, doc.opening.end(), 0), 46);  // no name
}

TEST_F(StreamFile, InformationDataAndPartialDocuments) {
    Bytes info(80);
    for (std::size_t i = 0; i < info.size(); ++i) info[i] = static_cast<std::uint8_t>(i + 1);
    folder.write("voll.kvr", "Hallo");
    // Length 7 is "Hallo" plus the marker pair, so this pair forms a complete document; 99 in the
    // next one matches nothing and makes it a partial document.
    folder.write("voll.kvi", kvi(7, 10, info, {{5, 3}}));
    folder.write("teil.kvr", "Hallo");
    folder.write("teil.kvi", kvi(99, 10, info, {{5, 3}}));
    start_device(2);
    EXPECT_EQ(streamer.stream_file(folder.path, "voll.kvr", 1), StreamResult::Done);
    end_command();
    EXPECT_EQ(streamer.stream_file(folder.path, "teil.kvr", 1), StreamResult::Done);
    end_and_drain();
    ASSERT_EQ(kivro.documents.size(), 2u);
    const auto& full = kivro.documents[0];
    EXPECT_EQ(full.info, info);  // two information blocks: 64 and 16 bytes
    EXPECT_EQ(full.blocks[0][1], 2);
    EXPECT_EQ(full.blocks[1][1], 2);
    EXPECT_EQ(full.blocks[2][1], 4);
    EXPECT_EQ(full.stream, (Bytes{'H', 'a', 'l', 'l', 'o', 0, 3}));
    EXPECT_EQ(full.mode(), 1);
    // Kind 2: the header with the text's length, no information data, no markers.
    const auto& partial = kivro.documents[1];
    EXPECT_EQ(partial.announced_length(), 5);
    EXPECT_EQ(partial.info_value(), 10);  // as the header says; nothing follows
    EXPECT_TRUE(partial.info.empty());
    EXPECT_EQ(partial.stream, bytes_of("Hallo"));
    EXPECT_EQ(kivro.unexpected, 1);  // the device waited for information data that never came
}

TEST_F(StreamFile, EscapePairSplitAtTheBlockBorder) {
    // A literal zero goes as the pair 0, 1; after 63 'x' the pair falls on device bytes 63 and 64,
    // one on each side of the block border.
    Bytes zero_text(63, 'x');
    zero_text.push_back(0);
    zero_text.push_back('y');
    folder.write("null.txt", zero_text);
    folder.write("mark.kvr", std::string(66, 'x'));
    // The marker at 63 splits the same way, and the length is 66 text bytes plus its pair.
    folder.write("mark.kvi", kvi(68, 0, {}, {{63, 9}}));
    start_device(2);
    EXPECT_EQ(streamer.stream_file(folder.path, "null.txt", 0), StreamResult::Done);
    end_command();
    EXPECT_EQ(streamer.stream_file(folder.path, "mark.kvr", 0), StreamResult::Done);
    end_and_drain();
    ASSERT_EQ(kivro.documents.size(), 2u);
    for (const auto& [doc, second] : {std::pair{kivro.documents[0], 1}, std::pair{kivro.documents[1], 9}}) {
        ASSERT_EQ(doc.blocks.size(), 2u);
        EXPECT_EQ(doc.blocks[0][65], 0);       // device byte 63: the 0 of the pair
        EXPECT_EQ(doc.blocks[1][2], second);   // its second byte opens the next block
    }
    EXPECT_EQ(kivro.documents[0].text(), zero_text);
    EXPECT_EQ(kivro.documents[1].markers(), (std::vector<std::pair<std::int32_t, std::uint8_t>>{{63, 9}}));
}

TEST_F(StreamFile, NameCutToFortyFiveCharacters) {
    // Counted in Windows-1252 the name has 50 bytes, since ü takes only one.
    const std::string fifty = "Ein sehr langer Dateiname mit genau fünfzig Zeiche";
    ASSERT_EQ(charset::utf8_to_cp1252(fifty).size(), 50u);
    folder.write(fifty, "x");
    start_device();
    ASSERT_EQ(stream(fifty), StreamResult::Done);
    const auto& doc = only_document();
    EXPECT_EQ(doc.name(), "Ein sehr langer Dateiname mit genau fünfzig Z");
    // The name field spans bytes 20–64, 45 bytes, and byte 65 stays zero.
    EXPECT_EQ(doc.opening[20 + 37], 0x81);  // ü in the device code
    EXPECT_EQ(doc.opening[65], 0);
}

TEST_F(StreamFile, LineEndsInTextAndBinaryMode) {
    folder.write("zeilen.txt", "A\r\n\r\nB\r\nC\rD");
    start_device(2);
    EXPECT_EQ(streamer.stream_file(folder.path, "zeilen.txt", 0), StreamResult::Done);
    end_command();
    opt.switch_binary = true;
    EXPECT_EQ(streamer.stream_file(folder.path, "zeilen.txt", 0), StreamResult::Done);
    end_and_drain();
    ASSERT_EQ(kivro.documents.size(), 2u);
    // In text mode a doubled CRLF becomes a single 0x0B, while a single CRLF or a lone CR becomes
    // 0x0D; binary mode sends the file bytes unchanged.
    EXPECT_EQ(kivro.documents[0].stream, (Bytes{'A', 0x0B, 'B', 0x0D, 'C', 0x0D, 'D'}));
    EXPECT_EQ(kivro.documents[1].stream, bytes_of("A\r\n\r\nB\r\nC\rD"));
}

TEST_F(StreamFile, PercentagesOnlyWhenTheyChange) {
    folder.write("p.txt", std::string(200, 'p'));
    start_device();
    ASSERT_EQ(stream("p.txt"), StreamResult::Done);
    // 64, 128, 192, 200 of 200 bytes.
    EXPECT_EQ(sending_status(),
              (std::vector<std::string>{"senden 32% p.txt", "senden 64% p.txt", "senden 96% p.txt", "senden 100% p.txt"}));
}

TEST(Percent, HalvesGoToTheEvenNeighbour) {
    // Exact halves round to the even neighbour: 12.5 gives 12 and 37.5 gives 38.
    EXPECT_EQ(transfer::percent_of(1, 8), 12);   // 12.5
    EXPECT_EQ(transfer::percent_of(3, 8), 38);   // 37.5
    EXPECT_EQ(transfer::percent_of(1, 3), 33);
    EXPECT_EQ(transfer::percent_of(2, 3), 67);
    // No overflow for lengths near the top of the field.
    EXPECT_EQ(transfer::percent_of(2147483646, 2147483647), 100);
    // 1073741824 / 2147483647 is just above one half and gives 50.
    EXPECT_EQ(transfer::percent_of(1073741824, 2147483647), 50);
}

TEST_F(StreamFile, RefusedByTheDevice) {
    folder.write("a.txt", "ABC");
    // The device turns down every document, so the streamer reports NotTaken, the status shows a
    // full memory and the device speaks its notice.
    kivro.refuse_all = true;
    start_device();
    ASSERT_EQ(stream("a.txt"), StreamResult::NotTaken);
    EXPECT_TRUE(kivro.documents.empty());
    EXPECT_EQ(kivro.refusals, 1);
    EXPECT_EQ(bars.status(), "Status: Speicher voll");
    EXPECT_EQ(heard, (std::vector<std::string>{"zu wenig Speicher in kivro"}));
}

TEST_F(StreamFile, UnusableFileSendsNothing) {
    start_device();
    // A file that cannot be opened sends neither a document nor a request the device could refuse.
    ASSERT_EQ(stream("gibt-es-nicht.txt"), StreamResult::NotTaken);
    EXPECT_EQ(kivro.refusals + static_cast<int>(kivro.documents.size()), 0);
    EXPECT_TRUE(heard.empty());
}

TEST_F(StreamFile, DeviceGoneMidwayIsATransmissionError) {
    folder.write("a.txt", std::string(300, 'a'));
    int text_blocks = 0;
    start_device(1, [&](sim::Device& d) {
        // A handler that returns false passes the block on to the kivro handler installed after
        // it; the raw block carries 68 bytes.
        d.add_handler([&](sim::Device&, const Bytes& b) {
            // The device stops answering at the third text block.
            return b.size() == 68 && b[1] == 3 && ++text_blocks == 3 ? throw std::runtime_error("gone") : false;
        });
    });
    // No end_command here: the link has failed, so no ready block can be acknowledged.
    const StreamResult r = streamer.stream_file(folder.path, "a.txt", 0);
    EXPECT_EQ(r, StreamResult::Failed);
    EXPECT_EQ(bars.status(), "Status: Übertragungsfehler");
    drain();
    EXPECT_THROW(world.rethrow_device_error(), std::runtime_error);
    // An empty device run replaces the failed one, so the fixture finds a clean device when the
    // test ends.
    world.run_device([](sim::DeviceLink&) {});  // leave a clean device for the fixture's check
    drain();
}

// The file shrinks after it was analysed: the document ends early with a last
// block so the device stays in step, and the user hears of the read error.
TEST_F(StreamFile, FileShorterThanAnalysedEndsTheDocumentEarly) {
    const auto p = folder.write("s.txt", std::string(150, 's'));
    start_device(1, [&](sim::Device& d) {
        d.add_handler([&](sim::Device&, const Bytes& b) {
            // The file is cut to 70 bytes when the opening block arrives, after the 150-byte
            // length has already been measured.
            if (b.size() == 68 && b[1] == 1) std::filesystem::resize_file(p, 70);
            return false;
        });
    });
    EXPECT_EQ(streamer.stream_file(folder.path, "s.txt", 0), StreamResult::Failed);
    EXPECT_EQ(bars.status(), "Status: Datei kann nicht gelesen werden");
    // The device still waits for the ready block, so the command is ended even though streaming
    // failed.
    end_and_drain();
    const auto& doc = only_document();
    EXPECT_EQ(text_block_types(doc), (std::vector<int>{3, 4}));
    // What the file still held, then the rest of the last block.
    ASSERT_EQ(doc.stream.size(), 128u);
    EXPECT_EQ(Bytes(doc.stream.begin(), doc.stream.begin() + 70), Bytes(70, 's'));
    // The last block is padded with zeros; the stream ends after two blocks, at 128 bytes rather
    // than the 150 announced.
    EXPECT_EQ(Bytes(doc.stream.begin() + 70, doc.stream.end()), Bytes(58, 0));
    EXPECT_TRUE(doc.complete);
    EXPECT_EQ(heard, (std::vector<std::string>{"Datei kann nicht gelesen werden"}));
}

}  // namespace
}  // namespace kivro::test
