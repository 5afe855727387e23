// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>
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
    std::uint8_t b[2];
    while (int n = t.next(b)) out.insert(out.end(), b, b + n);
    return out;
}
Bytes translate(const TempFolder& dir, const Bytes& text, bool binary, bool ansi = false) {
    return translate_file(dir.write("t.txt", text), binary, ansi);
}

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
    const std::uint8_t alphabet[] = {0, 10, 13, 13, 10, 'a', 0xE4};
    for (int round = 0; round < 200; ++round) {
        // Long texts too, so that the counter's sixteen-byte steps are used.
        Bytes text(round < 150 ? rng() % 120 : rng() % 3000);
        for (auto& b : text) b = alphabet[rng() % sizeof alphabet];
        const auto path = dir.write("t.txt", text);
        for (bool binary : {false, true}) {
            const auto want = static_cast<std::int64_t>(translate_file(path, binary).size());
            for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, std::size_t{17}, std::size_t{64}, std::size_t{1000}})
                ASSERT_EQ(counted(text, binary, piece), want) << "round " << round << " piece " << piece;
        }
    }
}

// While a text is scanned, the length so far must never pass the length the
// whole text gets, or a file just under the limit is called too large.
TEST(PcToDevice, LengthSoFarIsTheLeastTheTextCanStillGive) {
    struct SoFar {
        const char* what;
        Bytes text;
        std::vector<std::int64_t> after_each;  // text mode, fed one byte at a time
        std::int64_t finish;
    };
    const SoFar cases[] = {
        {"CR LF", {13, 10}, {1, 1}, 1},
        {"CR LF CR", {13, 10, 13}, {1, 1, 1}, 2},
        {"CR LF CR LF", {13, 10, 13, 10}, {1, 1, 1, 1}, 1},
        {"CR LF CR then a letter", {13, 10, 13, 'x'}, {1, 1, 1, 3}, 3},
        {"0 CR LF", {0, 13, 10}, {2, 3, 3}, 3},
        {"CR CR LF LF", {13, 13, 10, 10}, {1, 2, 2, 3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceLengthCounter counter(false);
        std::vector<std::int64_t> seen;
        for (std::uint8_t b : c.text) {
            counter.feed(&b, 1);
            seen.push_back(counter.so_far());
        }
        EXPECT_EQ(seen, c.after_each);
        EXPECT_EQ(counter.finish(), c.finish);
    }

    // Every text of up to seven bytes from the signs that matter: the length
    // so far after a beginning is the least length of any text with that
    // beginning (reached within three more bytes).
    const std::uint8_t signs[] = {13, 10, 0, 'a'};
    std::map<Bytes, std::int64_t> least;  // beginning -> least final length seen
    std::vector<Bytes> texts{{}};
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i].size() < 7)
            for (std::uint8_t b : signs) {
                texts.push_back(texts[i]);
                texts.back().push_back(b);
            }
    for (const Bytes& t : texts)
        for (std::size_t k = 0; k <= t.size(); ++k) {
            const Bytes start(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(k));
            const std::int64_t length = counted(t, false, 1000);
            auto [it, fresh] = least.try_emplace(start, length);
            if (!fresh) it->second = std::min(it->second, length);
        }
    for (const auto& [start, want] : least) {
        DeviceLengthCounter counter(false);
        counter.feed(start.data(), start.size());
        if (start.size() <= 4)
            ASSERT_EQ(counter.so_far(), want) << ::testing::PrintToString(start);
        else
            ASSERT_LE(counter.so_far(), want) << ::testing::PrintToString(start);
    }
}

// Line-end groups at every place of the 64-byte rounds the counter reads, at
// the end of what the rounds take of a piece, and begun in one piece and
// ended in the next: the length is the one counted byte by byte.
TEST(PcToDevice, LineEndsAtEveryPlaceOfTheRounds) {
    const std::string groups[] = {"\r\n", "\r\n\r\n", "\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n", "\r\r\n\r\n",
                                  "\r\n\r", "\r\n\r\r\n\r\n", "\r\n\r\nx\r\n\r\n", std::string("\r\n\0\r\n", 5)};
    for (const std::string& group : groups) {
        for (std::size_t at = 0; at <= 140; ++at) {
            Bytes text(at, 'x');
            text.insert(text.end(), group.begin(), group.end());
            text.resize(text.size() + 200 - at, 'y');
            const std::int64_t want = counted(text, false, 1);
            for (std::size_t piece : {text.size(), std::size_t{67}, std::size_t{129}, std::size_t{130}, std::size_t{131},
                                      std::size_t{133}})
                ASSERT_EQ(counted(text, false, piece), want)
                    << ::testing::PrintToString(group) << " at " << at << " piece " << piece;
        }
    }
}

TEST(PcToDevice, ZeroCountOverAnyAlignment) {
    std::mt19937 rng(3);
    Bytes data(5000);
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
