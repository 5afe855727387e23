// SPDX-License-Identifier: GPL-3.0-or-later
// Device → PC → device through the real kivrolink program (with its window on
// Qt's offscreen platform, and without a window) and the kivro-sim program on a pseudo-terminal: the device sends a
// document with information data and markers, the program stores it as .kvr
// and .kvi in its start folder, the device user narrows the file list to *.kvr
// and copies the document back with thumb+k and thumb+j, and the device saves
// what it got. Once for each transfer mode and character table. And a UTF-8
// text file copied to the device. Time limits are guards against a hang,
// never measurements.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "child_process.h"
#include "program_kind.h"
#include "sim/stream_back.h"

namespace {

using kivro::test::expect_no_desktop;
using kivro::test::kill_child;
using kivro::test::program_command;
using kivro::test::program_env;
using kivro::test::ProgramKind;
using kivro::test::start_child;
using kivro::test::wait_for_exit;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using Markers = std::vector<std::pair<std::int32_t, std::uint8_t>>;

constexpr std::uint8_t CR = 0x0D, VT = 0x0B;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string read_text(const fs::path& p) {
    const Bytes b = read_bytes(p);
    return std::string(b.begin(), b.end());
}
void write_bytes(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
std::int32_t int32_at(const Bytes& b, std::size_t i) {
    return static_cast<std::int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24);
}

// The title line, then a marker, a CR pair, a literal 0, a CR pair with a
// marker between, a VT, every device code but 0, CR and VT, and a marker
// before the last CR: a little over 300 bytes.
Bytes document_stream() {
    Bytes s{'B', 'r', 'i', 'e', 'f', ' ', 'a', 'n', ' ', 'M', 0x81, 'l', 'l', 'e', 'r', CR};  // 0x81: ü
    const Bytes middle{'a', 0, 7, 'b', CR, CR, 'c', 0, 1, CR, 0, 200, CR, 'd', VT, 'e', CR, 0, 1};
    s.insert(s.end(), middle.begin(), middle.end());
    for (int c = 1; c < 256; ++c)
        if (c != CR && c != VT) s.push_back(static_cast<std::uint8_t>(c));
    s.insert(s.end(), {0, 9, CR});
    return s;
}

Bytes information_data() {  // b4 = 3
    Bytes info(24);
    for (std::size_t k = 0; k < info.size(); ++k) info[k] = static_cast<std::uint8_t>(255 - 7 * k);
    return info;
}

// The information file: "kivro-Informationsdatei", CR LF, the 18-byte header,
// the information data, then 5-byte marker records.
struct InfoFile {
    Bytes header, info;
    Markers markers;
};
InfoFile parse_info_file(const Bytes& kvi, std::size_t info_size) {
    InfoFile f;
    if (kvi.size() < 43 + info_size) return f;
    f.header.assign(kvi.begin() + 25, kvi.begin() + 43);
    f.info.assign(kvi.begin() + 43, kvi.begin() + 43 + static_cast<std::ptrdiff_t>(info_size));
    for (std::size_t at = 43 + info_size; at + 5 <= kvi.size(); at += 5)
        f.markers.emplace_back(int32_at(kvi, at), kvi[at + 4]);
    return f;
}

// With the UTF-8 table the ANSI switch is off: the UTF-8 table wins.
struct Mode {
    bool binary, ansi, utf8 = false;
    bool converts() const { return ansi || utf8; }
};
void PrintTo(const Mode& m, std::ostream* os) {
    *os << (m.binary ? "binary" : "text") << " mode, " << (m.utf8 ? "UTF-8" : m.ansi ? "ANSI" : "ASCII") << " table";
}

// kivro-sim running a script and kivrolink on its pseudo-terminal, in a
// folder of their own.
class ProgramRun : public ::testing::Test {
protected:
    fs::path dir, start, back;
    pid_t sim = -1, program = -1;
    ProgramKind kind = ProgramKind::Window;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kivrolink_roundtrip_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        start = dir / "start";
        back = dir / "back";
        fs::create_directories(start);
    }
    void TearDown() override {
        kill_child(program);
        kill_child(sim);
        if (HasFailure()) {
            std::cerr << "--- kivro-sim:\n" << read_text(dir / "sim.out") << "--- kivrolink:\n"
                      << read_text(dir / "program.out") << "--- status lines:\n" << read_text(dir / "status.log");
        }
        fs::remove_all(dir);
    }

    // The path of the simulator's pseudo-terminal from its first output line.
    std::string wait_for_pty() {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            const std::string text = read_text(dir / "sim.out");
            const auto nl = text.find('\n');
            if (nl != std::string::npos) return text.rfind("pty: ", 0) == 0 ? text.substr(5, nl - 5) : std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    // Starts the simulator with `script` and the program with the lines
    // `global` in the section "global" of its settings file, the start folder
    // and the port added; waits until the script has run through.
    void run(const std::string& script, const std::string& global) {
        std::ofstream(dir / "device.kvs") << script;
        const std::string sim_out = (dir / "sim.out").string();
        sim = start_child({KIVRO_SIM_PATH, (dir / "device.kvs").string()}, {.out_file = sim_out, .err_file = sim_out});
        ASSERT_GT(sim, 0);
        const std::string pty = wait_for_pty();
        ASSERT_EQ(pty.rfind("/dev/", 0), 0u);

        const fs::path config = dir / "config";
        fs::create_directories(config / "kivro_link");
        std::ofstream(config / "kivro_link" / "kivro_link.ini")
            << "[global]\ncom_num=1\nsw_hs=true\n" << global << "startpath=" << start.string()
            << "\n\n[ports]\nCOM1=" << pty << "\n";
        const std::string program_out = (dir / "program.out").string();
        program = start_child(program_command(kind),
                              {.env = program_env(kind, {"XDG_CONFIG_HOME=" + config.string(),
                                                         "KIVRO_STATUS_LOG=" + (dir / "status.log").string()}),
                               .out_file = program_out,
                               .err_file = program_out});
        ASSERT_GT(program, 0);

        // The simulator ends with 0 when every step of its script went through.
        const int sim_exit = wait_for_exit(sim, std::chrono::seconds(90));
        if (sim_exit >= 0) sim = -1;
        ASSERT_EQ(sim_exit, 0);
    }

    // Ctrl-C is a quit action: the program ends normally.
    void quit_program() {
        expect_no_desktop(kind, program);
        ::kill(program, SIGINT);
        EXPECT_EQ(wait_for_exit(program, std::chrono::seconds(30)), 0);
        program = -1;
    }
};

class ProgramRoundTrip : public ProgramRun, public ::testing::WithParamInterface<std::tuple<Mode, ProgramKind>> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        kind = std::get<1>(GetParam());
    }
};

TEST_P(ProgramRoundTrip, StoredAndCopiedBackWithOnlyTheDocumentedChanges) {
    const Mode m = std::get<0>(GetParam());
    const Bytes sent = document_stream();
    write_bytes(dir / "document.bin", sent);
    write_bytes(dir / "info.bin", information_data());

    std::string script = "connect 30000\n"
                         "send-document \"" + (dir / "document.bin").string() + "\" \"info=" +
                         (dir / "info.bin").string() + "\"\n";
    // The file list also holds the .kvi: type the mask *.kvr and apply it with
    // the thumb key, then copy the one file and answer yes.
    for (const char* chord : {"char:*", ".", "k", "v", "r", "thumb", "thumb+k", "thumb+j"})
        script += std::string("chord \"") + chord + "\"\n";
    script += "expect-received 1\n"
              "save-received \"" + back.string() + "\"\n"
              "quit\n";
    run(script, std::string("switch_binary=") + (m.binary ? "true" : "false") + "\nswitch_ansi=" +
                    (m.ansi ? "true" : "false") + "\nswitch_utf8=" + (m.utf8 ? "true" : "false") + "\n");
    if (HasFatalFailure()) return;

    // Stored under the name of its first line, nothing else left in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(start)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"Brief an Müller.kvi", "Brief an Müller.kvr"}));

    const Bytes want = kivro::sim::stream_back(sent, m.binary, m.converts());
    const Bytes got = read_bytes(back / "1.stream");
    const Bytes opening = read_bytes(back / "1.opening");
    ASSERT_EQ(opening.size(), 66u);
    EXPECT_EQ(got, want);
    if (m.binary && !m.converts()) {
        EXPECT_EQ(got, sent);  // nothing changes at all
    }
    // The documented changes, spelled out: in text mode the two CR pairs come
    // back as VTs; the shade character 0xB0 has no Windows-1252 form and comes
    // back as a blank with the ANSI and UTF-8 tables. The title line has neither.
    EXPECT_EQ(std::count(got.begin(), got.end(), VT), m.binary ? 1 : 3);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0xB0), m.converts() ? 0 : 1);
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + 16, got.begin()));
    EXPECT_EQ(kivro::sim::markers_in(got), kivro::sim::markers_in(want));
    EXPECT_EQ(int32_at(opening, 2), static_cast<std::int32_t>(want.size()));  // the announced length
    EXPECT_EQ(opening[19], 0);                                               // copied into normal memory
    EXPECT_EQ(read_bytes(back / "1.info"), information_data());

    // The information file holds what goes back: the header as sent with the
    // counted length, the information data, the markers at their places.
    const InfoFile kvi = parse_info_file(read_bytes(start / "Brief an Müller.kvi"), information_data().size());
    ASSERT_EQ(kvi.header.size(), 18u);
    EXPECT_EQ(int32_at(kvi.header, 0), static_cast<std::int32_t>(want.size()));
    EXPECT_TRUE(std::equal(kvi.header.begin() + 4, kvi.header.end() - 1, opening.begin() + 6));
    EXPECT_EQ(kvi.info, information_data());
    EXPECT_EQ(kvi.markers, kivro::sim::markers_in(want));

    if (m.utf8) {
        // A Linux tool reads the text: iconv decodes all of it, the title first.
        const std::string decoded = (dir / "decoded").string();
        const pid_t iconv = start_child({"/usr/bin/iconv", "-f", "UTF-8", "-t", "UTF-32LE",
                                         (start / "Brief an Müller.kvr").string()},
                                        {.out_file = decoded, .err_file = (dir / "iconv.err").string()});
        ASSERT_GT(iconv, 0);
        EXPECT_EQ(wait_for_exit(iconv, std::chrono::seconds(30)), 0) << read_text(dir / "iconv.err");
        const Bytes utf32 = read_bytes(decoded);
        std::u32string title;
        for (std::size_t k = 0; k + 4 <= utf32.size() && title.size() < 15; k += 4)
            title += static_cast<char32_t>(int32_at(utf32, k));
        EXPECT_EQ(title, U"Brief an Müller");
    }

    quit_program();
}

INSTANTIATE_TEST_SUITE_P(Modes, ProgramRoundTrip,
                         ::testing::Combine(::testing::Values(Mode{true, false}, Mode{true, true}, Mode{false, false},
                                                              Mode{false, true}, Mode{true, false, true},
                                                              Mode{false, false, true}),
                                            kivro::test::kBothPrograms),
                         [](const ::testing::TestParamInfo<std::tuple<Mode, ProgramKind>>& i) {
                             const Mode& m = std::get<0>(i.param);
                             return std::string(m.binary ? "Binary" : "Text") + (m.utf8 ? "Utf8" : m.ansi ? "Ansi" : "Ascii") +
                                    kivro::test::program_name(std::get<1>(i.param));
                         });

class ProgramSend : public ProgramRun, public ::testing::WithParamInterface<ProgramKind> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        kind = GetParam();
    }
};

// A text written in a Linux editor (UTF-8, with a byte-order mark) copied to
// the device with the ANSI table: every character arrives in its device code.
TEST_P(ProgramSend, Utf8FileArrivesInDeviceCodes) {
    write_bytes(start / "grüße.txt", bytes_of("\xEF\xBB\xBFGrüße aus Köln – 5 €\r\n„Zitat“ → Ende"));
    const std::string script = "connect 30000\n"
                               "chord \"thumb+k\"\n"
                               "chord \"thumb+j\"\n"
                               "expect-received 1\n"
                               "save-received \"" + back.string() + "\"\n"
                               "quit\n";
    run(script, "switch_binary=false\nswitch_ansi=true\n");
    if (HasFatalFailure()) return;

    const std::uint8_t ue = 0x81, ss = 0xE1, oe = 0x94, currency = 207;
    const Bytes want{'G', 'r', ue,  ss,  'e', ' ', 'a', 'u', 's', ' ', 'K', oe,  'l', 'n', ' ', '-', ' ', '5', ' ',
                     currency, CR, '"', 'Z', 'i', 't', 'a', 't', '"', ' ', '-', '>', ' ', 'E', 'n', 'd', 'e'};
    EXPECT_EQ(read_bytes(back / "1.stream"), want);
    const Bytes opening = read_bytes(back / "1.opening");
    ASSERT_EQ(opening.size(), 66u);
    EXPECT_EQ(int32_at(opening, 2), static_cast<std::int32_t>(want.size()));
    EXPECT_EQ(Bytes(opening.begin() + 20, opening.begin() + 29), (Bytes{'g', 'r', ue, ss, 'e', '.', 't', 'x', 't'}));
    quit_program();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramSend, kivro::test::kBothPrograms, kivro::test::program_param_name);

}  // namespace
