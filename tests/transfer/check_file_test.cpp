// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "send_fixture.h"
#include "transfer/document_files.h"

namespace kivro::test {
namespace {

using transfer::FileKind;

struct CheckFile : SendFixture {
    transfer::DocumentFiles& docs = copier.documents();
    transfer::FileCheck check(const std::string& name) {
        docs.restart_wait_note();
        return docs.check_file(folder.path / name);
    }
};

TEST(InfoName, FirstKvrMustEndTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"BRIEF.KVR", "BRIEF.kvi"}, {"brief.kvr", "brief.kvi"}, {"a.Kvr", "a.kvi"},
        {"x.kvr.kvr", nullptr},     {".kvr", nullptr},          {"brief.txt", nullptr},
        {"brief.kvrx", nullptr},    {"..kvr", "..kvi"},          {"kvr", nullptr},
    };
    for (auto [name, want] : cases) {
        const auto got = transfer::info_name_for(name);
        if (want == nullptr)
            EXPECT_FALSE(got.has_value()) << name;
        else
            EXPECT_EQ(got.value_or("-"), want) << name;
    }
}

TEST_F(CheckFile, KindsAndSizes) {
    const Bytes abc = bytes_of("ABC");
    const Bytes six = bytes_of("ABCDEF");
    // Markers at 0, 4 and 10 of the stream 0 7 A B 0 8 C D E F 0 9.
    const std::vector<std::pair<std::int32_t, std::uint8_t>> three{{0, 7}, {4, 8}, {10, 9}};
    folder.write("BRIEF.KVR", abc);
    folder.write("BRIEF.kvi", kvi(3, 0, {}, {}));
    folder.write("x.kvr.kvr", abc);
    folder.write("x.kvi", kvi(3, 0, {}, {}));
    folder.write("x.kvr.kvi", kvi(3, 0, {}, {}));
    folder.write(".kvr", abc);
    folder.write(".kvi", kvi(3, 0, {}, {}));
    folder.write("leer.kvr", Bytes{});
    folder.write("leer.kvi", kvi(0, 0, {}, {}));
    folder.write("drei.kvr", six);
    folder.write("drei.kvi", kvi(12, 0, {}, three));
    folder.write("knapp.kvr", six);
    folder.write("knapp.kvi", kvi(11, 0, {}, three));
    folder.write("info.kvr", abc);
    folder.write("info.kvi", kvi(3, 2, Bytes(16, 0xAA), {}));
    folder.write("allein.kvr", abc);
    folder.write("fremd.kvr", abc);
    folder.write("fremd.kvi", bytes_of("something else entirely, not ours"));
    folder.write("GROSS.KVR", abc);
    folder.write("GROSS.KVI", kvi(3, 0, {}, {}));
    folder.write("cr.kvr", bytes_of("AB\r\n"));  // a device text ending in one CR
    folder.write("cr.kvi", kvi(3, 0, {}, {}));
    folder.write("null.txt", Bytes{0});
    folder.write("zeilen.txt", bytes_of("A\r\n\r\nB"));
    std::filesystem::create_directory(folder.path / "ordner.kvr");

    struct Case {
        const char* name;
        FileKind kind;
        std::int32_t size;
        const char* info;
    };
    const Case cases[] = {
        {"BRIEF.KVR", FileKind::Document, 3, "BRIEF.kvi"},
        {"x.kvr.kvr", FileKind::Plain, 3, ""},
        {".kvr", FileKind::Plain, 3, ""},
        {"leer.kvr", FileKind::Plain, 0, ""},
        {"drei.kvr", FileKind::Document, 12, "drei.kvi"},
        {"knapp.kvr", FileKind::Partial, 6, "knapp.kvi"},
        {"info.kvr", FileKind::Document, 3, "info.kvi"},
        {"allein.kvr", FileKind::Plain, 3, ""},
        {"fremd.kvr", FileKind::Plain, 3, ""},
        {"GROSS.KVR", FileKind::Document, 3, "GROSS.KVI"},
        {"cr.kvr", FileKind::Document, 3, "cr.kvi"},
        {"null.txt", FileKind::Plain, 2, ""},
        {"zeilen.txt", FileKind::Plain, 3, ""},
        {"fehlt.txt", FileKind::Unusable, 0, ""},
        {"ordner.kvr", FileKind::Unusable, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = check(c.name);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.info_name.filename().string(), c.info);
        EXPECT_FALSE(r.too_large);
    }
    EXPECT_EQ(check("info.kvr").info_value, 2);
    opt.switch_binary = true;
    EXPECT_EQ(check("zeilen.txt").size, 6);
    EXPECT_EQ(check("cr.kvr").kind, FileKind::Partial);  // 4 device bytes in binary mode
}

// An information file whose length field fits but whose records cannot be put
// back where they say would send a corrupted document: it is only partial.
TEST_F(CheckFile, InformationThatCannotBePutBackIsPartial) {
    struct Case {
        const char* what;
        Bytes text;
        Bytes info;
        FileKind kind;
    };
    const Bytes a0b{'A', 0, 'B'};  // stream A 0 1 B
    const Case cases[] = {
        {"marker between A and the 0 pair", a0b, kvi(6, 0, {}, {{1, 9}}), FileKind::Document},
        {"marker inside the 0 pair", a0b, kvi(6, 0, {}, {{2, 9}}), FileKind::Partial},
        {"marker at the very end", a0b, kvi(6, 0, {}, {{4, 9}}), FileKind::Document},
        {"marker beyond the end", a0b, kvi(6, 0, {}, {{5, 9}}), FileKind::Partial},
        {"records out of order", bytes_of("ABCD"), kvi(8, 0, {}, {{4, 7}, {0, 8}}), FileKind::Partial},
        {"two records at one place", bytes_of("ABCD"), kvi(8, 0, {}, {{2, 7}, {2, 8}}), FileKind::Partial},
        {"code 1 is no marker", bytes_of("ABCD"), kvi(6, 0, {}, {{2, 1}}), FileKind::Partial},
        {"negative position", bytes_of("ABCD"), kvi(6, 0, {}, {{-2, 7}}), FileKind::Partial},
        {"information data cut short", bytes_of("ABC"), kvi(3, 2, Bytes(8, 1), {}), FileKind::Partial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write("d.kvr", c.text);
        folder.write("d.kvi", c.info);
        EXPECT_EQ(check("d.kvr").kind, c.kind);
    }
}

// A file whose device length does not fit the signed 32-bit length field is
// never announced with a wrapped length.
TEST_F(CheckFile, TooLargeForTheLengthField) {
    const auto big = folder.path / "gross.bin";
    { std::ofstream touch(big); }
    std::filesystem::resize_file(big, (std::uintmax_t{5} << 29));  // 2.5 GiB, sparse
    opt.switch_binary = true;
    auto r = check("gross.bin");
    EXPECT_EQ(r.kind, FileKind::Unusable);
    EXPECT_TRUE(r.too_large);
    opt.switch_binary = false;  // 2.5 GiB could still fold to less in text mode...
    std::filesystem::resize_file(big, (std::uintmax_t{9} << 30));  // ...9 GiB cannot
    r = check("gross.bin");
    EXPECT_EQ(r.kind, FileKind::Unusable);
    EXPECT_TRUE(r.too_large);
}

// A text whose device length is exactly the largest the field holds is sent,
// also when a line-end group that folds two bytes away is cut by the end of a
// scanned piece: CR LF CR at the end of one piece, LF at the start of the next.
TEST_F(CheckFile, ExactlyAtTheLimitWhileAGroupIsOpen) {
    constexpr std::int64_t piece = transfer::DocumentFiles::kScanChunk;
    // zeros (2 device bytes each), letters, CR LF CR LF (one VT):
    // 2 * zeros + letters + 1 = limit, and the piece ends after the second CR.
    const std::int64_t pieces = (transfer::kMaxDeviceLength + 1 + 4) / (2 * piece) + 1;
    const std::int64_t zeros = transfer::kMaxDeviceLength + 2 - pieces * piece;
    const std::int64_t letters = pieces * piece - 3 - zeros;
    ASSERT_GE(letters, 0);
    const auto path = folder.path / "knapp.txt";
    {
        std::ofstream f(path, std::ios::binary);
        f.seekp(zeros);  // a hole: the zeros take no disk space
        const std::string tail = std::string(static_cast<std::size_t>(letters), 'x') + "\r\n\r\n";
        f.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    const auto r = check("knapp.txt");
    EXPECT_FALSE(r.too_large);
    EXPECT_EQ(r.kind, FileKind::Plain);
    EXPECT_EQ(r.size, transfer::kMaxDeviceLength);
}

TEST(DeviceLength, CountsPastTwoGigabytesWithoutWrapping) {
    // 1025 MiB of 0 bytes: 2050 MiB of device bytes, beyond the 32-bit field.
    const Bytes zeros(1 << 20, 0);
    transfer::DeviceLengthCounter c(false);
    for (int i = 0; i < 1025; ++i) c.feed(zeros.data(), zeros.size());
    EXPECT_EQ(c.finish(), std::int64_t{2050} << 20);
    EXPECT_GT(c.finish(), transfer::kMaxDeviceLength);
}

// A clock that moves `step` seconds every time it is read.
struct SteppingClock : platform::Clock {
    explicit SteppingClock(double s = 1.0) : step(s) {}
    double step;
    mutable double t = 1000.0;
    mutable int reads = 0;
    double seconds_since_midnight() const override {
        ++reads;
        return t += step;
    }
};

TEST(WaitNote, SpokenAtMostEveryFiveSeconds) {
    sim::FakeWorld world;
    SteppingClock clock;
    settings::Options opt;
    link::StopRequest stop;
    link::LinkClock link_clock{world.pump(), clock};
    link::ByteLine line{world.pc_port(), link_clock, stop};
    link::Channel channel{line, handshake_of(opt)};
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    RecordingFace bars;
    speech::SpeechOutput speech{channel};
    const transfer::TransferContext context{channel, speech, bars, link_clock, opt, stop};
    transfer::DocumentFiles docs{context.scan(), transfer::spoken_wait_note(context), 4096};
    opt.sw_hs = true;
    channel.assume_connected(true);
    std::vector<std::string> heard;
    world.run_device([&](sim::DeviceLink& l) {
        sim::Device d(l);
        d.serve_until_ready(100000);
        heard = d.spoken_texts();
    });
    TempFolder dir;
    const auto path = dir.write("lang.txt", Bytes(40 * 4096, 'x'));
    docs.restart_wait_note();
    const int reads_before = clock.reads;
    EXPECT_EQ(docs.check_file(path).size, 40 * 4096);
    const int seconds = clock.reads - reads_before;
    channel.send_acknowledged(link::control_block(link::kReady), link::timeout::kBlockOut, link::timeout::kAck);
    for (int i = 0; i < 1000 && !world.device_finished(); ++i) world.pump().wait_events();
    world.rethrow_device_error();
    const auto notes = std::count(heard.begin(), heard.end(), "bitte warten");
    EXPECT_EQ(notes, static_cast<long>(heard.size()));
    EXPECT_GE(notes, 5);
    EXPECT_LE(notes, seconds / 5);
}

// A pump that counts its runs and, at a chosen one, takes a stop request as
// a key would.
struct CountingPump : platform::EventPump {
    link::StopRequest& stop;
    int runs = 0;
    int stop_at = 0;
    explicit CountingPump(link::StopRequest& s) : stop(s) {}
    void do_events() override {
        if (++runs == stop_at) stop.quit_flag = true;
    }
    void wait_events() override { do_events(); }
    void wait_events_until(Time) override { do_events(); }
    Time now() const override { return Time{}; }
};

TEST(ScanEvents, RunEveryFewMillisecondsAndCanEndTheScan) {
    link::StopRequest stop;
    CountingPump pump{stop};
    SteppingClock clock{0.001};
    link::LinkClock link_clock{pump, clock};
    settings::Options opt;
    transfer::DocumentFiles docs{transfer::ScanContext{link_clock, opt, stop}, {}, 4096};
    TempFolder dir;
    // 200 pieces read a millisecond apart: the event processing runs about
    // every fifth, not after each.
    const auto path = dir.write("lang.txt", Bytes(200 * 4096, 'x'));
    docs.restart_wait_note();
    EXPECT_EQ(docs.check_file(path).size, 200 * 4096);
    EXPECT_GE(pump.runs, 200 / 6);
    EXPECT_LE(pump.runs, 200 / 4);
    // A stop handled by the event processing ends the scan with no result.
    pump.runs = 0;
    pump.stop_at = 3;
    const transfer::FileCheck stopped = docs.check_file(path);
    EXPECT_EQ(stopped.kind, FileKind::Unusable);
    EXPECT_EQ(stopped.size, 0);
    EXPECT_EQ(pump.runs, 3);
}

}  // namespace
}  // namespace kivro::test
