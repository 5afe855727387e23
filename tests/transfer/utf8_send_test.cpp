// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 texts on their way to the device: which texts are read as UTF-8, the
// device bytes their characters become, and a device length that is exactly
// what is sent, however the text is cut into pieces or blocks.
#include <gtest/gtest.h>

#include <random>

#include "charset/utf8.h"
#include "send_fixture.h"
#include "transfer/document_receiver.h"
#include "transfer/pc_to_device.h"
#include "transfer/stream_file.h"
#include "transfer/utf8_scan.h"

namespace kivro::test {
namespace {

using transfer::DeviceLengthCounter;
using transfer::FileBytes;
using transfer::FileKind;
using transfer::PcToDevice;
using transfer::Utf8Scan;

// The analysis of a text fed in pieces of `piece` bytes: read as UTF-8 or
// not, and its device length.
struct Analysis {
    bool utf8;
    std::int64_t length;
};
Analysis analyse(const Bytes& text, bool binary, std::size_t piece) {
    DeviceLengthCounter counter(binary);
    Utf8Scan scan;
    for (std::size_t i = 0; i < text.size(); i += piece) {
        const std::size_t n = std::min(piece, text.size() - i);
        counter.feed(text.data() + i, n);
        scan.feed(text.data() + i, n);
    }
    const bool utf8 = scan.reads_as_utf8();
    return {utf8, counter.finish() - (utf8 ? scan.saved() : 0)};
}

// The device bytes of a text with the table on, through the file reader with
// a tiny buffer so that characters and line ends cross its refills.
Bytes translate(const std::filesystem::path& path, bool binary, bool utf8) {
    FileBytes in(16);
    EXPECT_TRUE(in.open(path));
    PcToDevice t(in, binary, true, utf8);
    Bytes out;
    std::uint8_t b[2];
    while (int n = t.next(b)) out.insert(out.end(), b, b + n);
    return out;
}

constexpr std::uint8_t ue = 0x81, ss = 0xE1, oe = 0x94, ae = 0x84, Ae = 0x8E, Oe = 0x99, Ue = 0x9A;

TEST(Utf8Send, CharactersTheirDeviceCodesAndTheLength) {
    struct Case {
        const char* what;
        std::string text;
        bool utf8;        // read as UTF-8
        Bytes device;     // text mode
    };
    const Case cases[] = {
        {"umlauts and sharp s", "Grüße aus Köln", true, {'G', 'r', ue, ss, 'e', ' ', 'a', 'u', 's', ' ', 'K', oe, 'l', 'n'}},
        {"capital umlauts", "ÄÖÜ", true, {Ae, Oe, Ue}},
        {"euro sign: the currency sign", "5 €", true, {'5', ' ', 207}},
        {"German quotes", "„Zitat“ ‚so‘", true, {'"', 'Z', 'i', 't', 'a', 't', '"', ' ', '"', 's', 'o', '"'}},
        {"en dash and ellipsis as Windows-1252 sends them", "1–2…", true, {'1', '-', '2', '.'}},
        {"byte-order mark dropped", "\xEF\xBB\xBFHallo", true, {'H', 'a', 'l', 'l', 'o'}},
        {"byte-order mark alone", "\xEF\xBB\xBF", true, {}},
        {"byte-order mark later is a character without a form", "a\xEF\xBB\xBF", true, {'a', '?'}},
        {"arrows", "a→b ⇔ c", true, {'a', '-', '>', 'b', ' ', '<', '=', '>', ' ', 'c'}},
        {"hyphen, minus, prime, narrow space", "x‐y −1 5′ z.\u202fB.", true,
         {'x', '-', 'y', ' ', '-', '1', ' ', '5', '\'', ' ', 'z', '.', ' ', 'B', '.'}},
        {"midline ellipsis", "a⋯", true, {'a', '.', '.', '.'}},
        {"outside Windows-1252", "中😀ő", true, {'?', '?', '?'}},
        {"line ends and a 0 byte among UTF-8", "ä\r\n\r\nö\r\nü" + std::string(1, '\0') + "ß", true,
         {ae, 0x0B, oe, 0x0D, ue, 0, 1, ss}},
        {"Windows-1252 text: not UTF-8", "Gr\xFC\xDF" "e", false, {'G', 'r', ue, ss, 'e'}},
        {"one invalid byte after good UTF-8: all Windows-1252", "\xC3\xBC \xFC", false, {0xC7, 0xAC, ' ', ue}},
        {"cut short at the end", "ä\xC3", false, {0xC7, 0xCF, 0xC7}},
        {"overlong form", "\xC0\xAF", false, {0xB7, 0xEE}},
        {"pure ASCII as ever", "Hallo\r\n", false, {'H', 'a', 'l', 'l', 'o', 0x0D}},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes text = bytes_of(c.text);
        const auto path = dir.write("t.txt", text);
        const Analysis whole = analyse(text, false, text.size() + 1);
        EXPECT_EQ(whole.utf8, c.utf8);
        const Bytes sent = translate(path, false, whole.utf8);
        EXPECT_EQ(sent, c.device);
        // Every cut of the text gives the same decision and the length sent.
        for (std::size_t piece = 1; piece <= text.size(); ++piece) {
            const Analysis a = analyse(text, false, piece);
            ASSERT_EQ(a.utf8, c.utf8) << "piece " << piece;
            ASSERT_EQ(a.length, static_cast<std::int64_t>(sent.size())) << "piece " << piece;
        }
        const Analysis binary = analyse(text, true, 7);
        EXPECT_EQ(binary.length, static_cast<std::int64_t>(translate(path, true, binary.utf8).size()));
    }
}

// Random texts of UTF-8 characters, line ends and zeros, now and then with an
// ill-formed byte: the length counted in pieces of any size is the length of
// the translation.
TEST(Utf8Send, LengthAgreesWithTranslationOnRandomTexts) {
    const std::string parts[] = {"a", "\r", "\n", "\r\n", std::string(1, '\0'), "ü", "ß", "€", "„", "→", "⇔", "⋯", "中", "😀",
                                 "\xEF\xBB\xBF"};
    TempFolder dir;
    std::mt19937 rng(11);
    int read_as_utf8 = 0;
    for (int round = 0; round < 300; ++round) {
        std::string s;
        const int count = static_cast<int>(rng() % (round < 200 ? 40 : 1500));
        for (int k = 0; k < count; ++k) s += parts[rng() % std::size(parts)];
        if (round % 5 == 4 && !s.empty()) s.insert(rng() % s.size(), 1, static_cast<char>(0x80 + rng() % 0x80));
        const Bytes text = bytes_of(s);
        const auto path = dir.write("t.txt", text);
        for (bool binary : {false, true}) {
            const Analysis whole = analyse(text, binary, text.size() + 1);
            read_as_utf8 += whole.utf8;
            const auto want = static_cast<std::int64_t>(translate(path, binary, whole.utf8).size());
            for (std::size_t piece : {1, 2, 3, 5, 16, 17, 64}) {
                const Analysis a = analyse(text, binary, piece);
                ASSERT_EQ(a.utf8, whole.utf8) << "round " << round << " piece " << piece;
                ASSERT_EQ(a.length, want) << "round " << round << " piece " << piece;
            }
        }
    }
    EXPECT_GT(read_as_utf8, 300);  // both readings were exercised
    EXPECT_LT(read_as_utf8, 600);
}

// The decision a plain reading character by character gives: well-formed
// throughout and at least one multi-byte character.
bool reads_as_utf8(const Bytes& text) {
    bool multibyte = false;
    for (std::size_t i = 0; i < text.size();) {
        const charset::Utf8Char c = charset::read_utf8(text.data() + i, text.size() - i);
        if (c.status != charset::Utf8Char::Status::Ok) return false;
        multibyte = multibyte || c.length > 1;
        i += static_cast<std::size_t>(c.length);
    }
    return multibyte;
}

// Each kind of character and of ill-formed sequence at every place of the
// first 32-byte round the scan reads (from byte 3) and across its end, after
// ASCII and after umlauts: the decision is the plain reading's and the length
// is what is sent.
TEST(Utf8Send, EverySequenceAtEveryPlace) {
    const std::string sequences[] = {
        // well-formed: two to four bytes, the bounds, forms of two and three bytes
        "ü", "\xC2\x80", "\xDF\xBF", "€", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBB\xBF", "‥", "→", "⇔", "⋯", "中",
        "😀", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
        // ill-formed: lone continuation bytes, bytes that never begin a
        // character, overlong forms, surrogates, beyond U+10FFFF, cut short
        "\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xFF", "\xF5\x80\x80\x80", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xC3\xC3\xBC", "\xE2\x82", "\xE2\x82" "a", "\xF0\x9F\x98", "ü\xBC"};
    TempFolder dir;
    int well_formed = 0;
    for (const std::string& sequence : sequences) {
        for (std::size_t at = 0; at <= 40; ++at) {
            for (const bool umlauts : {false, true}) {
                std::string before;
                while (before.size() + 2 <= at) before += umlauts ? "ä" : "xy";
                if (before.size() < at) before += "x";
                std::string after;
                for (int k = 0; k < 20; ++k) after += "ö-";
                const Bytes text = bytes_of(before + sequence + after);
                SCOPED_TRACE(testing::PrintToString(before + sequence));
                const bool want = reads_as_utf8(text);
                well_formed += want;
                const auto sent = static_cast<std::int64_t>(translate(dir.write("t.txt", text), false, want).size());
                for (std::size_t piece : {text.size(), std::size_t{16}, std::size_t{17}, std::size_t{23}, std::size_t{64}}) {
                    const Analysis a = analyse(text, false, piece);
                    ASSERT_EQ(a.utf8, want) << "piece " << piece;
                    ASSERT_EQ(a.length, sent) << "piece " << piece;
                }
            }
        }
    }
    EXPECT_EQ(well_formed, 15 * 41 * 2);
}

// While a text is scanned, the least length the analysis allows never passes
// the length the whole text gets: a file is called too large only when it is.
TEST(Utf8Send, LeastLengthSoFarNeverPassesTheFinalLength) {
    const std::string texts[] = {"→→→", "\xEF\xBB\xBF" "a", "ü\r\n\r\n", "⇔x😀", "ä\xFF"};
    for (const std::string& s : texts) {
        const Bytes text = bytes_of(s);
        const std::int64_t final_length = analyse(text, false, 1).length;
        DeviceLengthCounter counter(false);
        Utf8Scan scan;
        for (std::uint8_t b : text) {
            counter.feed(&b, 1);
            scan.feed(&b, 1);
            ASSERT_LE(counter.so_far() - scan.most_saved(), final_length) << s;
        }
    }
}

struct Utf8Stream : SendFixture {
    transfer::DocumentStreamer streamer{context, copier.documents()};
    // Analysis in pieces of 64 bytes, so that characters cross them.
    transfer::DocumentFiles small_pieces{context.scan(), transfer::spoken_wait_note(context), 64};
    transfer::DocumentStreamer small_streamer{context, small_pieces};

    transfer::FileCheck check(const std::string& name) {
        copier.documents().restart_wait_note();
        return copier.documents().check_file(folder.path / name);
    }
};

// A two-byte umlaut split by the border of the pieces the analysis reads
// (text bytes 63 and 64), and an arrow whose plain form "->" is split by the
// border of the text blocks (device bytes 63 and 64).
TEST_F(Utf8Stream, CharactersAcrossPieceAndBlockBorders) {
    const std::string umlaut = std::string(63, 'x') + "ü" + std::string(5, 'y');
    const std::string arrow = std::string(63, 'x') + "→" + "ö";
    folder.write("umlaut.txt", umlaut);
    folder.write("pfeil.txt", arrow);
    start_device(2);
    EXPECT_EQ(small_streamer.stream_file(folder.path, "umlaut.txt", 0), transfer::StreamResult::Done);
    end_command();
    EXPECT_EQ(small_streamer.stream_file(folder.path, "pfeil.txt", 0), transfer::StreamResult::Done);
    end_and_drain();
    ASSERT_EQ(kivro.documents.size(), 2u);
    const Bytes want_umlaut = bytes_of(std::string(63, 'x') + static_cast<char>(ue) + std::string(5, 'y'));
    const Bytes want_arrow = bytes_of(std::string(63, 'x') + "->" + static_cast<char>(oe));
    for (const auto& [doc, want] : {std::pair{kivro.documents[0], want_umlaut}, std::pair{kivro.documents[1], want_arrow}}) {
        EXPECT_EQ(doc.stream, want);
        EXPECT_EQ(doc.announced_length(), static_cast<std::int32_t>(want.size()));
        EXPECT_TRUE(doc.complete);
        ASSERT_EQ(doc.blocks.size(), 2u);
        // Nothing beyond the announced length.
        EXPECT_EQ(std::count(doc.blocks[1].begin() + 2, doc.blocks[1].end(), 0), 128 - static_cast<long>(want.size()));
    }
    EXPECT_EQ(kivro.documents[1].blocks[0][65], '-');
    EXPECT_EQ(kivro.documents[1].blocks[1][2], '>');
    EXPECT_EQ(kivro.unexpected, 0);
}

// Kinds and sizes of UTF-8 texts, also beside an information file: a document
// stored in UTF-8 is counted as UTF-8; a Windows-1252 document that happens
// to be well-formed UTF-8 is told by its information file, which was counted
// for the byte-by-byte reading.
TEST_F(Utf8Stream, AnalysisOfUtf8TextsAndDocuments) {
    // "Fuß«": ß then « in Windows-1252 are the bytes DF AB, a well-formed
    // two-byte character in UTF-8.
    const std::string ambiguous = "Fu\xDF\xAB";
    folder.write("gruss.txt", "Grüße");
    folder.write("gruss.kvr", "Grüße\r\n");
    folder.write("gruss.kvi", kvi(8, 0, {}, {{0, 7}}));  // 6 device bytes and a marker
    folder.write("alt.kvr", ambiguous);
    folder.write("alt.kvi", kvi(4, 0, {}, {}));       // counted byte by byte
    folder.write("neu.kvr", ambiguous);
    folder.write("neu.kvi", kvi(3, 0, {}, {}));       // counted as UTF-8
    folder.write("fremd.kvr", "Grüße");
    folder.write("fremd.kvi", kvi(99, 0, {}, {}));
    struct Case {
        const char* name;
        FileKind kind;
        std::int32_t size;
        bool utf8;
    };
    const Case cases[] = {
        {"gruss.txt", FileKind::Plain, 5, true},
        {"gruss.kvr", FileKind::Document, 8, true},
        {"alt.kvr", FileKind::Document, 4, false},
        {"neu.kvr", FileKind::Document, 3, true},
        {"fremd.kvr", FileKind::Partial, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = check(c.name);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.utf8, c.utf8);
    }
    // Without a table the bytes go as they are: nothing is read as UTF-8.
    opt.switch_ansi = false;
    EXPECT_EQ(check("gruss.txt").size, 7);
    EXPECT_FALSE(check("gruss.txt").utf8);
    // The UTF-8 table converts as the ANSI table does.
    opt.switch_utf8 = true;
    EXPECT_EQ(check("gruss.txt").size, 5);

    start_device(2);
    EXPECT_EQ(streamer.stream_file(folder.path, "gruss.kvr", 0), transfer::StreamResult::Done);
    end_command();
    EXPECT_EQ(streamer.stream_file(folder.path, "alt.kvr", 0), transfer::StreamResult::Done);
    end_and_drain();
    ASSERT_EQ(kivro.documents.size(), 2u);
    EXPECT_EQ(kivro.documents[0].stream, (Bytes{0, 7, 'G', 'r', ue, ss, 'e', 0x0D}));
    EXPECT_EQ(kivro.documents[1].stream, (Bytes{'F', 'u', ss, 174}));  // « is 174 in the device code
}

// The file information and the memory need speak of the length that is sent.
TEST_F(Utf8Stream, FileInformationAndMemoryNeedCountTheLengthSent) {
    folder.write("gruss.txt", "\xEF\xBB\xBFGrüße → Köln");  // 13 device bytes
    set_names({"gruss.txt"});
    start_device(3);
    copier.announce_file_info("gruss.txt");
    end_command();
    // A plain file needs its length, 16 and 13 for the text, 10 for control.
    kivro.free_normal = 13 + 16 + 13 + 10;
    EXPECT_EQ(copier.request_copy(0), transfer::CopyRequest::Asked);
    end_command();
    kivro.free_normal -= 1;
    EXPECT_EQ(copier.request_copy(0), transfer::CopyRequest::NotPossible);
    end_and_drain();
    const auto size = std::find(heard.begin(), heard.end(), "Größe");
    ASSERT_LT(std::distance(size, heard.end()), static_cast<long>(heard.size()));
    EXPECT_EQ(std::vector<std::string>(size, size + 3), (std::vector<std::string>{"Größe", "13", "bait"}));
    const auto question = std::find(heard.begin(), heard.end(), "ja, nein, Abbruch?");
    EXPECT_NE(question, heard.end());
    EXPECT_NE(std::find(question, heard.end(), "zu wenig Speicher vorhanden"), heard.end());
}

}  // namespace
}  // namespace kivro::test
