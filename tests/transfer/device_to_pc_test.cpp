// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/device_to_pc.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "charset/cp1252.h"
#include "temp_dir.h"
#include "transfer/device_stream.h"
#include "transfer/utf8_scan.h"

namespace kivro::test {
namespace {

using Marker = std::pair<std::int32_t, std::uint8_t>;

// Result of one translation: the text written for the PC, the decoded marker records, and the
// converter's position counter after the last byte.
struct Translated {
    Bytes text;
    std::vector<Marker> markers;
    std::int32_t counter;
};

Translated translate(const Bytes& in, bool binary, bool ansi) {
    transfer::DeviceToPc conv(binary, ansi);
    Translated t;
    Bytes rec;
    // Bytes are fed one at a time; text goes to t.text and marker records to rec.
    for (auto b : in) conv.feed(b, t.text, rec);
    // Each record is 5 bytes: a little-endian 32-bit position followed by the marker code. Bytes
    // 05 00 00 00 09 decode to marker (5, 9). A trailing partial record is ignored.
    for (std::size_t k = 0; k + 5 <= rec.size(); k += 5) {
        const auto pos = static_cast<std::int32_t>(rec[k] | (rec[k + 1] << 8) | (rec[k + 2] << 16) | (rec[k + 3] << 24));
        t.markers.emplace_back(pos, rec[k + 4]);
    }
    t.counter = conv.position();
    return t;
}

constexpr std::uint8_t CR = 0x0D, LF = 0x0A, VT = 0x0B;

TEST(DeviceToPc, TranslationMarkersAndCounter) {
    struct Case {
        const char* what;
        bool binary, ansi;
        Bytes in;
        Bytes text;
        std::vector<Marker> markers;
        std::int32_t counter;
    };
    // Worked case "marker after the fifth byte": the five letters count 5, the marker 0,9 is
    // recorded at position 5 and counts 2, and '!' counts 1, so the counter ends at 8.
    const std::vector<Case> cases{
        {"CR in text mode", false, true, {'A', CR, 'B'}, {'A', CR, LF, 'B'}, {}, 3},
        {"CR CR in text mode counts once", false, true, {CR, CR}, {CR, LF, CR, LF}, {}, 1},
        {"every second CR of a run is not counted", false, true, {CR, CR, CR}, {CR, LF, CR, LF, CR, LF}, {}, 2},
        {"another byte ends the run", false, true, {CR, 'x', CR, CR}, {CR, LF, 'x', CR, LF, CR, LF}, {}, 3},
        {"VT is two lines", false, true, {VT, CR}, {CR, LF, CR, LF, CR, LF}, {}, 2},
        {"a VT after an unpaired CR leaves one open", false, true, {CR, VT, CR}, {CR, LF, CR, LF, CR, LF, CR, LF}, {}, 2},
        {"a VT after a pair starts anew", false, true, {CR, CR, VT, CR}, {CR, LF, CR, LF, CR, LF, CR, LF, CR, LF}, {}, 3},
        {"binary: CR and VT pass, every CR counts", true, true, {CR, CR, VT}, {CR, CR, VT}, {}, 3},
        {"0,1 is a literal 0 counted twice", false, true, {'a', 0, 1, 'b'}, {'a', 0, 'b'}, {}, 4},
        {"0,0,1: the first 0 is dropped and not counted", false, true, {0, 0, 1}, {0}, {}, 2},
        {"marker after the fifth byte", false, true, {'H', 'a', 'l', 'l', 'o', 0, 9, '!'}, {'H', 'a', 'l', 'l', 'o', '!'}, {{5, 9}}, 8},
        {"0,0,c: the marker stands where it goes back", false, true, {'x', 0, 0, 200}, {'x'}, {{1, 200}}, 3},
        {"marker code 13 is not a line end", false, true, {0, 13, CR, CR}, {CR, LF, CR, LF}, {{0, 13}}, 3},
        {"a marker between two CRs leaves the run", false, true, {CR, 0, 5, CR}, {CR, LF, CR, LF}, {{1, 5}}, 3},
        {"a literal 0 between two CRs ends the run", false, true, {CR, 0, 1, CR}, {CR, LF, 0, CR, LF}, {}, 4},
        {"device code through the table", false, true, {0x84, 0x81, 0xE1}, {0xE4, 0xFC, 0xDF}, {}, 3},
        {"without the table the codes stay", false, false, {0x84, 0x81, 0xE1}, {0x84, 0x81, 0xE1}, {}, 3},
        {"a lone 0 at the end is dropped", false, true, {'a', 0}, {'a'}, {}, 1},
        {"zeros filling up a last block", false, true, {'a', 0, 0, 0, 0}, {'a'}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Text, markers and counter are all checked for each case.
        const Translated t = translate(c.in, c.binary, c.ansi);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.markers, c.markers);
        EXPECT_EQ(t.counter, c.counter);
    }
}

// What the counter and the marker records say must be what the PC sends back:
// the stored text through the PC-to-device translation, the markers put back
// at their recorded positions.
TEST(DeviceToPc, CounterAndMarkersFollowTheStreamBack) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes back;  // text mode, no table
    };
    const std::vector<Case> cases{
        {"CR VT CR", {CR, VT, CR}, {VT, VT}},
        {"letters around CR VT CR", {'A', CR, VT, CR, 'B'}, {'A', VT, VT, 'B'}},
        {"CR VT: the VT's second half is left alone", {CR, VT}, {VT, CR}},
        {"VT VT", {VT, VT}, {VT, VT}},
        {"CR CR VT CR CR", {CR, CR, VT, CR, CR}, {VT, VT, VT}},
        {"a marker after an unpaired CR follows the VT it joins", {CR, 0, 5, VT, CR}, {VT, 0, 5, VT}},
        {"a marker between the CRs of a pair", {'a', CR, 0, 9, CR, 'b'}, {'a', VT, 0, 9, 'b'}},
        {"markers around a VT", {CR, 0, 5, VT, 0, 6, CR, 'x'}, {VT, 0, 5, VT, 0, 6, 'x'}},
        {"a line feed breaks the run", {CR, LF, VT, CR}, {CR, LF, VT, CR}},
        {"a literal 0 breaks the run", {CR, 0, 1, VT, CR}, {CR, 0, 1, VT, CR}},
        {"an unpaired CR at the end", {VT, CR, 0, 7}, {VT, CR, 0, 7}},
        {"a dropped 0 before a marker", {CR, 0, 0, 4, VT}, {VT, 0, 4, CR}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Text mode without the table, so the only changes in either direction are line ends,
        // zeros and markers.
        transfer::DeviceToPc conv(false, false);
        Bytes text, records;
        for (auto b : c.in) conv.feed(b, text, records);
        dir.write("t.kvr", std::string(text.begin(), text.end()));
        dir.write("t.kvi", std::string(records.begin(), records.end()));
        transfer::FileBytes text_file, marker_file;
        ASSERT_TRUE(text_file.open(dir.file("t.kvr")));
        ASSERT_TRUE(marker_file.open(dir.file("t.kvi")));
        // Reads the stored text and marker file back the way the PC sends them to the device. For
        // example, CR VT CR is stored as three CR LF pairs and comes back as VT VT.
        transfer::DeviceStream stream(text_file, &marker_file, false, false);
        Bytes back;
        // next() returns false at the end of the stream; every byte before that is collected.
        for (std::uint8_t b; stream.next(b);) back.push_back(b);
        EXPECT_EQ(back, c.back);
        EXPECT_TRUE(stream.markers_ok());
        // kNone here means every recorded marker was placed back into the stream.
        EXPECT_EQ(stream.next_marker().position, transfer::Marker::kNone);  // every marker placed
        // The converter's counter must equal the number of bytes the PC sends back, so the
        // positions match the device's stream.
        EXPECT_EQ(conv.position(), static_cast<std::int32_t>(back.size()));
    }
}

// With the UTF-8 table each text character is the ANSI table's Windows-1252
// character in UTF-8; the counter and the markers are those of the ANSI table,
// and the stored text, read back as UTF-8, gives the device what the ANSI
// table's text gives it.
TEST(DeviceToPc, Utf8TextIsTheAnsiTextInUtf8AndGoesBackAlike) {
    // Mixes letters, two device codes, a CR, markers 0,7 and 0,9, a VT, a literal 0,1 and a CR
    // pair, then every code from 0x80 to 0xFF.
    Bytes in{'G', 'r', 0x81, 0xE1, 'e', CR, 0, 7, 0xCF, 0xB0, 0x9F, VT, 0, 1, CR, CR, 0, 9};
    for (int c = 0x80; c < 0x100; ++c) in.push_back(static_cast<std::uint8_t>(c));
    TempDir dir;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // The third argument selects the UTF-8 table; the other converter is the plain ANSI one
        // for comparison.
        transfer::DeviceToPc ansi(binary, true), conv(binary, true, true);
        Bytes ansi_text, ansi_records, text, records;
        for (auto b : in) {
            ansi.feed(b, ansi_text, ansi_records);
            conv.feed(b, text, records);
        }
        EXPECT_EQ(std::string(text.begin(), text.end()), charset::cp1252_to_utf8(std::string(ansi_text.begin(), ansi_text.end())));
        EXPECT_EQ(conv.position(), ansi.position());
        EXPECT_EQ(records, ansi_records);
        // The two markers in the input make 2 × 5 = 10 record bytes.
        EXPECT_EQ(records.size(), 10u);
        // Device codes 0x81 and 0xE1 become ü and ß, stored as C3 BC and C3 9F in UTF-8.
        EXPECT_EQ(Bytes(text.begin(), text.begin() + 7), (Bytes{'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e'}));

        transfer::Utf8Scan scan;
        scan.feed(text.data(), text.size());
        ASSERT_TRUE(scan.reads_as_utf8());
        // Writes the given text with the shared marker records and reads them back. The utf8 flag
        // tells the stream to decode the text as UTF-8.
        auto back = [&](const Bytes& stored, bool utf8) {
            dir.write("t.kvr", std::string(stored.begin(), stored.end()));
            dir.write("t.kvi", std::string(records.begin(), records.end()));
            transfer::FileBytes text_file, marker_file;
            EXPECT_TRUE(text_file.open(dir.file("t.kvr")));
            EXPECT_TRUE(marker_file.open(dir.file("t.kvi")));
            transfer::DeviceStream stream(text_file, &marker_file, binary, true, utf8);
            Bytes out;
            for (std::uint8_t b; stream.next(b);) out.push_back(b);
            EXPECT_TRUE(stream.markers_ok());
            return out;
        };
        const Bytes from_ansi = back(ansi_text, false);
        // The UTF-8 text read back must give the device the same bytes as the ANSI text.
        EXPECT_EQ(back(text, true), from_ansi);
        EXPECT_EQ(static_cast<std::int32_t>(from_ansi.size()), conv.position());
    }
}

}  // namespace
}  // namespace kivro::test
