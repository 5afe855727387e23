/*
 * Checks how PC file bytes become device bytes, and that the announced length matches what is
 * sent. PcToDevice reads through FileBytes and yields device bytes in text or binary mode,
 * optionally through the ANSI table. DeviceLengthCounter is fed the same text in pieces of any
 * size and must give the same total. count_zero_bytes is checked against a plain count at several
 * start offsets and lengths.
 */
#include <gtest/gtest.h>

#include <random>

#include "send_fixture.h"
#include "transfer/device_stream.h"
#include "transfer/pc_to_device.h"

namespace kivro::test {
namespace {

using transfer::DeviceLengthCounter;
using transfer::FileBytes;
using transfer::PcToDevice;

// The device bytes of a text, through the file reader with a tiny buffer so
// the look-ahead of a CR crosses buffer refills.
Bytes translate_file(const std::filesystem::path& path, bool binary, bool ansi = false) {
    FileBytes in(16);
    EXPECT_TRUE(in.open(path));
    PcToDevice t(in, binary, ansi);
    Bytes out;
    // next writes one or two bytes into b, two when a zero goes out as the pair 0 1, and returns
    // how many it wrote; a return of 0 ends the loop.
    std::uint8_t b[2];
    while (int n = t.next(b)) out.insert(out.end(), b, b + n);
    return out;
}
Bytes translate(const TempFolder& dir, const Bytes& text, bool binary, bool ansi = false) {
    return translate_file(dir.write("t.txt", text), binary, ansi);
}

// The text is cut into slices of piece bytes with a shorter last slice, so 7 bytes with piece 3 go
// in as 3, 3 and 1. finish then gives the total.
std::int64_t counted(const Bytes& text, bool binary, std::size_t piece) {
    DeviceLengthCounter c(binary);
    for (std::size_t i = 0; i < text.size(); i += piece) c.feed(text.data() + i, std::min(piece, text.size() - i));
    return c.finish();
}

struct Case {
    const char* what;
    Bytes text;
    Bytes text_mode;
    Bytes binary_mode;
};

TEST(PcToDevice, LineEndsZerosAndTheirLength) {
    const Case cases[] = {
        {"CR LF CR LF is one VT in text mode", {'A', 13, 10, 13, 10, 'B'}, {'A', 11, 'B'}, {'A', 13, 10, 13, 10, 'B'}},
        {"CR LF is one CR", {'A', 13, 10, 'B'}, {'A', 13, 'B'}, {'A', 13, 10, 'B'}},
        {"a lone CR stays", {'A', 13, 'B'}, {'A', 13, 'B'}, {'A', 13, 'B'}},
        {"text ending in CR", {'A', 13}, {'A', 13}, {'A', 13}},
        {"text ending in CR LF", {'A', 13, 10}, {'A', 13}, {'A', 13, 10}},
        {"CR LF CR at the end", {13, 10, 13}, {13, 13}, {13, 10, 13}},
        {"three line ends", {13, 10, 13, 10, 13, 10}, {11, 13}, {13, 10, 13, 10, 13, 10}},
        {"CR CR LF LF", {13, 13, 10, 10}, {13, 13, 10}, {13, 13, 10, 10}},
        {"a 0 byte is the pair 0 1", {0}, {0, 1}, {0, 1}},
        {"a 0 after a CR ends the group", {13, 0, 10}, {13, 0, 1, 10}, {13, 0, 1, 10}},
        {"CR LF CR then 0", {13, 10, 13, 0}, {13, 13, 0, 1}, {13, 10, 13, 0, 1}},
        {"empty", {}, {}, {}},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(translate(dir, c.text, false), c.text_mode);
        EXPECT_EQ(translate(dir, c.text, true), c.binary_mode);
        // With piece 1 the counter sees one byte per feed, so the CR look-ahead must carry across
        // every call.
        EXPECT_EQ(counted(c.text, false, 1), static_cast<std::int64_t>(c.text_mode.size()));
        EXPECT_EQ(counted(c.text, true, 1), static_cast<std::int64_t>(c.binary_mode.size()));
    }
}

TEST(PcToDevice, CharacterTableOnlyWhenAsked) {
    TempFolder dir;
    // Windows-1252 a-umlaut is 0x84 in the device code; ASCII passes.
    EXPECT_EQ(translate(dir, {0xE4, 'a'}, false, true), (Bytes{0x84, 'a'}));
    EXPECT_EQ(translate(dir, {0xE4, 'a'}, false, false), (Bytes{0xE4, 'a'}));
}

// The counter must agree with the translation exactly, however the text is
// cut into pieces: the announced length is the length sent.
TEST(PcToDevice, CounterAgreesWithTranslationOnRandomTexts) {
    TempFolder dir;
    std::mt19937 rng(7);
    // 13 appears twice so that line ends are frequent. 0 exercises the escape pair and 0xE4 a high
    // byte.
    const std::uint8_t alphabet[] = {0, 10, 13, 13, 10, 'a', 0xE4};
    for (int round = 0; round < 200; ++round) {
        // Long texts too, so that the counter's sixteen-byte steps are used.
        Bytes text(round < 150 ? rng() % 120 : rng() % 3000);
        for (auto& b : text) b = alphabet[rng() % sizeof alphabet];
        const auto path = dir.write("t.txt", text);
        for (bool binary : {false, true}) {
            // The ANSI table is off here, as the counter is given only the mode.
            const auto want = static_cast<std::int64_t>(translate_file(path, binary).size());
            for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{17}, std::size_t{64}, std::size_t{1000}})
                ASSERT_EQ(counted(text, binary, piece), want) << "round " << round << " piece " << piece;
        }
    }
}

TEST(PcToDevice, ZeroCountOverAnyAlignment) {
    std::mt19937 rng(3);
    Bytes data(5000);
    // OR with 1 makes every other byte odd and so never zero, which leaves about a quarter of the
    // bytes zero.
    for (auto& b : data) b = (rng() % 4 == 0) ? 0 : static_cast<std::uint8_t>(rng() % 256 | 1);
    for (std::size_t off : {0u, 1u, 3u, 7u})
        for (std::size_t n : {0u, 5u, 8u, 2039u, 2040u, 2041u, 4000u}) {
            std::size_t want = 0;
            for (std::size_t i = 0; i < n; ++i) want += data[off + i] == 0;
            ASSERT_EQ(transfer::count_zero_bytes(data.data() + off, n), want) << off << " " << n;
        }
}

}  // namespace
}  // namespace kivro::test
