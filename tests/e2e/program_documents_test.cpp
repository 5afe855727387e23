// SPDX-License-Identifier: GPL-3.0-or-later
// Documents of every kind copied to the device through the real kivrolink
// program (Qt's offscreen platform) and kivro-sim on a pseudo-terminal: each
// arrives as its text, the copy request counts the converted length, hostile
// and broken documents each say why and cost only themselves, and with
// "Dokumente umwandeln" off or in binary mode the bytes go as they are. Time
// limits are guards against a hang, never measurements.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "document_fixtures.h"
#include "program_kind.h"
#include "program_session.h"
#include "text_files.h"

namespace kivro::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
std::int32_t int32_at(const std::string& b, std::size_t i) {
    const auto u = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + k])); };
    return static_cast<std::int32_t>(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}

// The device's code read by iconv (code page 850), an oracle of its own.
std::string device_text_as_utf8(const fs::path& stream, const fs::path& work) {
    const fs::path out = work / "decoded", err = work / "iconv.err";
    const pid_t iconv = start_child({"/usr/bin/iconv", "-f", "CP850", "-t", "UTF-8", stream.string()},
                                    {.out_file = out.string(), .err_file = err.string()});
    EXPECT_EQ(wait_for_exit(iconv, 30s), 0) << read_text(err);
    const std::string text = read_text(out);
    fs::remove(out);
    return text;
}

// A line of the source as the device holds it: the signs its code lacks in
// their plain forms, the euro as the currency sign.
std::string as_on_device(std::string line) {
    const std::pair<std::string, std::string> plain[] = {{"„", "\""}, {"“", "\""}, {"–", "-"}, {"€", "¤"}};
    for (const auto& [from, to] : plain)
        for (auto at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
            line.replace(at, from.size(), to);
    return line;
}

// The documents the device took, by the file name in their opening block.
struct Received {
    std::string opening, stream;
    fs::path stream_file;
};
std::map<std::string, Received> received_in(const fs::path& back) {
    std::map<std::string, Received> out;
    for (int n = 1; fs::exists(back / (std::to_string(n) + ".opening")); ++n) {
        Received r;
        r.opening = read_text(back / (std::to_string(n) + ".opening"));
        r.stream_file = back / (std::to_string(n) + ".stream");
        r.stream = read_text(r.stream_file);
        std::string name;
        for (std::size_t i = 20; i < r.opening.size() && r.opening[i] != 0; ++i) name += r.opening[i];
        out[name] = r;
    }
    return out;
}

class DocumentCopies : public ProgramSession {
protected:
    fs::path start, back;

    void SetUp() override {
        ProgramSession::SetUp();
        start = dir / "start";
        back = dir / "back";
        fs::create_directories(start);
    }
    // kivro-sim reading its commands from the test, and the program on its
    // pseudo-terminal with `global` in its settings and `path` as its PATH.
    void start_both(const std::string& global, const std::string& path = "/usr/local/bin:/usr/bin:/bin",
                    ProgramKind kind = ProgramKind::Window) {
        const std::string pty = start_sim({"-"});
        ASSERT_EQ(pty.rfind("/dev/", 0), 0u);
        std::ofstream(dir / "kivro_link.ini") << "[global]\ncom_num=1\nsw_hs=true\nstartpath=" << start.string() << "\n"
                                              << global << "\n[ports]\nCOM1=" << pty << "\n";
        program = start_child(program_command(kind, {"--settings", (dir / "kivro_link.ini").string()}),
                              {.env = program_env(kind, {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                                                         "KIVRO_STATUS_LOG=" + (dir / "status.log").string(),
                                                         "PATH=" + path}),
                               .out_file = (dir / "out").string(),
                               .err_file = (dir / "err").string()});
        ASSERT_GT(program, 0);
        write_to_sim("connect 30000\nspeech-ms 0\n");
    }
    // Commands for the device, then a note; waits until the device got there.
    void device_does(const std::string& commands, const std::string& note, std::chrono::seconds limit = 120s) {
        write_to_sim(commands + "note \"" + note + "\"\n");
        for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
            if (read_text(dir / "sim.out").find("notiz: " + note) != std::string::npos) return;
            ASSERT_EQ(wait_for_exit(sim, 100ms), -1) << "kivro-sim ended before \"" << note << "\"";
        }
        FAIL() << "the device did not get to \"" << note << "\"";
    }
    // What the device spoke between two notes (or from the start / to the end).
    std::vector<std::string> heard(const std::string& from_note = {}, const std::string& to_note = {}) const {
        std::vector<std::string> out;
        bool on = from_note.empty();
        for (const std::string& line : lines_of(read_text(dir / "sim.out"))) {
            if (line == "notiz: " + from_note) on = true;
            if (!to_note.empty() && line == "notiz: " + to_note) break;
            if (!on) continue;
            if (line.rfind("spricht: ", 0) == 0) out.push_back(line.substr(9));
            if (line.rfind("spricht Zahl: ", 0) == 0) out.push_back("#" + line.substr(14));
        }
        return out;
    }
    std::string status_lines() const { return read_text(dir / "status.log"); }
    // Ends the device's script and the program.
    void finish() {
        write_to_sim("quit\n");
        EXPECT_EQ(wait_for_sim(30s), 0);
        EXPECT_EQ(interrupt_program(), 0);
    }
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Mark every file, copy, yes.
const std::string kCopyAll = "chord \"thumb+dots123456\"\nchord \"thumb+k\"\nchord \"thumb+j\"\n";

// The window and the program without a window convert alike.
class EachDocument : public DocumentCopies, public ::testing::WithParamInterface<ProgramKind> {};

TEST_P(EachDocument, ArrivesAsItsTextAndTheRequestCountsThatLength) {
    ASSERT_TRUE(write_german_documents(start));
    start_both("convert_documents=true\nswitch_binary=false\nswitch_ansi=true\n", "/usr/local/bin:/usr/bin:/bin",
               GetParam());
    device_does("memory 100000000 100000000 0\n" + kCopyAll + "expect-received 7\nsave-received \"" + back.string() +
                    "\"\n",
                "nach dem Kopieren");
    if (HasFatalFailure()) return;

    // A PDF's lines are apart by their place on the page: pdftotext keeps the
    // lines, the paragraphs are the reader's guess.
    const struct {
        const char* name;
        bool paragraphs;
    } cases[] = {{"brief.docx", true}, {"brief.epub", true}, {"brief.html", true}, {"brief.md", true},
                 {"brief.odt", true},  {"brief.pdf", false}, {"brief.rtf", true}};
    const auto got = received_in(back);
    ASSERT_EQ(got.size(), std::size(cases));
    std::int64_t need = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(got.count(c.name)) << c.name;
        const Received& r = got.at(c.name);
        // Announced as long as it is, a plain text document (header as the PC makes it).
        EXPECT_EQ(int32_at(r.opening, 2), static_cast<std::int32_t>(r.stream.size())) << c.name;
        EXPECT_EQ(r.opening[16], 32) << c.name;
        EXPECT_EQ(r.opening[17], 2) << c.name;
        // The device's text: line ends as the device keeps them, no PC line feeds.
        EXPECT_EQ(r.stream.find('\n'), std::string::npos) << c.name;
        if (c.paragraphs) {
            EXPECT_NE(r.stream.find('\x0B'), std::string::npos) << c.name << ": paragraphs apart";
        }
        const std::string text = device_text_as_utf8(r.stream_file, dir);
        for (const std::string& line : kGermanLines)
            EXPECT_NE(text.find(as_on_device(line)), std::string::npos)
                << c.name << " lacks \"" << as_on_device(line) << "\" in:\n" << text;
        need += static_cast<std::int64_t>(r.stream.size()) + 16 + 13 + 10;
    }
    EXPECT_TRUE(contains(heard(), "kopiert"));

    // The copy request counts the converted lengths: one byte less memory
    // than they need is too little, exactly enough is enough.
    device_does("memory " + std::to_string(need - 1) + " 100000000 0\nchord \"thumb+dots123456\"\nchord \"thumb+k\"\n",
                "zu knapp");
    device_does("memory " + std::to_string(need) + " 100000000 0\nchord \"thumb+k\"\nchord \"thumb+n\"\n", "genug");
    const auto short_of = heard("nach dem Kopieren", "zu knapp");
    EXPECT_TRUE(contains(short_of, "zu wenig Speicher vorhanden")) << testing::PrintToString(short_of);
    EXPECT_FALSE(contains(short_of, "ja, nein, Abbruch?"));
    const auto enough = heard("zu knapp", "genug");
    EXPECT_TRUE(contains(enough, "vom P C kopieren?")) << testing::PrintToString(enough);
    EXPECT_FALSE(contains(enough, "zu wenig Speicher vorhanden"));
    expect_no_desktop(GetParam(), program);
    finish();
}

INSTANTIATE_TEST_SUITE_P(Programs, EachDocument, kBothPrograms, program_param_name);

TEST_F(DocumentCopies, HostileAndBrokenDocumentsSayWhyAndTheNextFileStillGoes) {
    ASSERT_TRUE(write_hostile_documents(start));
    write_file(start / "zz-gut.txt", "Gut angekommen.\r\n");
    start_both("convert_documents=true\n");
    device_does("memory 100000000 100000000 0\n" + kCopyAll + "expect-received 1\nsave-received \"" + back.string() +
                    "\"\n",
                "nach dem Kopieren");
    device_does("chord none\n", "danach");
    if (HasFatalFailure()) return;

    // In the order of the file list, at the request and again at the transfer.
    const struct {
        const char* name;
        const char* spoken;
        const char* reason;
    } cases[] = {
        {"abgeschnitten.pdf", "Umwandlung nicht möglich", "PDF beschädigt oder nicht lesbar"},
        {"bombe.docx", "Umwandlung nicht möglich", "pandoc"},
        {"gescannt.pdf", "Datei enthält keinen Text", "PDF ohne Textebene"},
        {"leer.docx", "Datei enthält keinen Text", "Dokument ist leer"},
        {"verschluesselt.pdf", "Datei ist geschützt", "PDF mit Kennwort verschlüsselt"},
    };
    const std::vector<std::string> all = heard();
    std::vector<std::string> failures;
    for (const std::string& s : all)
        if (s == "Umwandlung nicht möglich" || s == "Datei enthält keinen Text" || s == "Datei ist geschützt")
            failures.push_back(s);
    std::vector<std::string> want;
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cases) want.push_back(c.spoken);
    EXPECT_EQ(failures, want);
    for (const auto& c : cases)
        EXPECT_NE(status_lines().find(std::string(c.name) + ": " + c.spoken + ": "), std::string::npos) << c.name;
    for (const auto& c : cases) EXPECT_NE(status_lines().find(c.reason), std::string::npos) << c.reason;

    // The good file went; the others stay marked; the link is up afterwards.
    const auto got = received_in(back);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.begin()->first, "zz-gut.txt");
    EXPECT_EQ(got.begin()->second.stream, "Gut angekommen.\r");
    EXPECT_TRUE(contains(all, "bleiben markiert"));
    EXPECT_TRUE(contains(all, "#5"));
    EXPECT_TRUE(contains(heard("nach dem Kopieren", "danach"), "Bitte P C -Datei auswählen")) << testing::PrintToString(all);
    finish();
}

// Containers as real producers make them: read as their formats define them,
// and one cut off in a download is spoken as such, never sent as zip bytes.
TEST_F(DocumentCopies, UnusualContainersArriveAsTextAndACutOffOneIsSpokenNotSent) {
    write_unusual_containers(start);
    start_both("convert_documents=true\n");
    device_does("memory 100000000 100000000 0\n" + kCopyAll + "expect-received 2\nsave-received \"" + back.string() +
                    "\"\n",
                "nach dem Kopieren");
    if (HasFatalFailure()) return;

    const auto got = received_in(back);
    ASSERT_EQ(got.size(), 2u);
    const struct {
        const char* name;
        const std::string& line;
    } arrived[] = {{"wordonline.docx", kWordOnlineLine}, {"mimetype-zuletzt.epub", kEpubLine}};
    for (const auto& a : arrived) {
        ASSERT_TRUE(got.count(a.name)) << a.name;
        EXPECT_EQ(got.at(a.name).stream.rfind("PK", 0), std::string::npos) << a.name;
        EXPECT_EQ(device_text_as_utf8(got.at(a.name).stream_file, dir), as_on_device(a.line) + "\r") << a.name;
    }
    // At the request and again when the copy passes them by.
    const std::vector<std::string> all = heard();
    EXPECT_EQ(std::count(all.begin(), all.end(), "Umwandlung nicht möglich"), 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Datei ist geschützt"), 2);
    EXPECT_NE(status_lines().find("abgeschnitten.docx: Umwandlung nicht möglich: Zip-Archiv unvollständig oder beschädigt"),
              std::string::npos);
    EXPECT_NE(status_lines().find("geschuetzt.odt: Datei ist geschützt: OpenDocument-Datei mit Kennwort verschlüsselt"),
              std::string::npos);
    EXPECT_TRUE(contains(all, "bleiben markiert"));
    finish();
}

TEST_F(DocumentCopies, AConverterPastItsTimeLimitAndAMissingOneCostOnlyTheirFile) {
    write_file(start / "brief.docx", zip_of({stored("_rels/.rels", "<r/>"), stored("word/document.xml", "<w:document/>")}));
    write_file(start / "formular.pdf", german_pdf());
    write_file(start / "zz-gut.txt", "Gut angekommen.\r\n");
    // A pandoc that never ends; no pdftotext at all.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "pandoc") << "#!/bin/sh\nexec /bin/sleep 600\n";
    fs::permissions(bin / "pandoc", fs::perms::owner_all);
    start_both("convert_documents=true\n", bin.string());
    device_does("memory 100000000 100000000 0\n" + kCopyAll + "expect-received 1\nsave-received \"" + back.string() +
                    "\"\n",
                "nach dem Kopieren", 200s);
    device_does("chord none\n", "danach");
    if (HasFatalFailure()) return;

    const std::vector<std::string> all = heard();
    EXPECT_EQ(std::count(all.begin(), all.end(), "Umwandlung nicht möglich"), 4);
    // The device was kept informed while pandoc ran out its minute.
    EXPECT_GE(std::count(all.begin(), all.end(), "bitte warten"), 8);
    EXPECT_NE(status_lines().find("brief.docx: Umwandlung nicht möglich: pandoc nach 60 s abgebrochen"), std::string::npos);
    EXPECT_NE(status_lines().find(
                  "formular.pdf: Umwandlung nicht möglich: pdftotext ist nicht installiert (Paket poppler-utils)"),
              std::string::npos);
    const auto got = received_in(back);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.begin()->first, "zz-gut.txt");
    EXPECT_TRUE(contains(heard("nach dem Kopieren", "danach"), "Bitte P C -Datei auswählen"));
    finish();
}

struct Unconverted {
    const char* name;
    const char* global;
    bool binary;
};
void PrintTo(const Unconverted& u, std::ostream* os) { *os << u.name; }

class UnconvertedCopies : public DocumentCopies, public ::testing::WithParamInterface<Unconverted> {};

// The same bytes under a name that is no document's arrive exactly alike.
TEST_P(UnconvertedCopies, TheBytesGoAsTheyAre) {
    ASSERT_TRUE(write_german_documents(start));
    for (const char* name : {"brief.epub", "brief.html", "brief.md", "brief.odt", "brief.rtf"}) fs::remove(start / name);
    fs::copy_file(start / "brief.docx", start / "docx.bin");
    fs::copy_file(start / "brief.pdf", start / "pdf.bin");
    start_both(GetParam().global);
    device_does("memory 100000000 100000000 0\n" + kCopyAll + "expect-received 4\nsave-received \"" + back.string() +
                    "\"\n",
                "nach dem Kopieren");
    if (HasFatalFailure()) return;
    const auto got = received_in(back);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got.at("brief.docx").stream, got.at("docx.bin").stream);
    EXPECT_EQ(got.at("brief.pdf").stream, got.at("pdf.bin").stream);
    if (GetParam().binary) {
        // Binary mode without a table: each byte as it is, a 0 as its escape pair.
        std::string want;
        for (char c : read_text(start / "brief.docx")) want += c == '\0' ? std::string("\0\1", 2) : std::string(1, c);
        EXPECT_TRUE(got.at("brief.docx").stream == want);
    }
    EXPECT_EQ(int32_at(got.at("brief.docx").opening, 2), static_cast<std::int32_t>(got.at("brief.docx").stream.size()));
    finish();
}

INSTANTIATE_TEST_SUITE_P(
    Switches, UnconvertedCopies,
    ::testing::Values(Unconverted{"ConversionOff", "convert_documents=false\nswitch_binary=false\nswitch_ansi=true\n", false},
                      Unconverted{"BinaryMode", "convert_documents=true\nswitch_binary=true\nswitch_ansi=false\n", true}),
    [](const ::testing::TestParamInfo<Unconverted>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace kivro::test
