// SPDX-License-Identifier: GPL-3.0-or-later
// Documents converted on their way to the in-process device, with the
// converters played by a stand-in: the text goes under the PC file's name, the
// request counts its length, one conversion serves request and transfer, and
// a document that cannot be converted stays marked while the others go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "fake_child_runner.h"
#include "send_fixture.h"
#include "transfer/conversion_cache.h"
#include "zip_writer.h"

namespace kivro::test {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Just enough of a Word file and an e-book for their kind to be known.
const std::string kDocx = zip_of({stored("word/document.xml", "<w:document/>")});
const std::string kEpub = zip_of({stored("mimetype", "application/epub+zip")});

struct ConvertSend : SendFixture {
    FakeChildRunner runner;
    // What each converter says, by the file it was given (the last argument;
    // pandoc reading RTF gets it on its standard input).
    std::map<std::string, platform::ChildResult> answers;
    // Seconds of virtual time each conversion takes, passed one second at a time.
    int seconds = 0;

    ConvertSend() {
        runner.answer = [this](const platform::ChildRun& r) {
            for (int s = 0; s < seconds; ++s) {
                const auto second_later = world.pump().now() + 1s;
                while (world.pump().now() < second_later) world.pump().wait_events_until(second_later);
                if (r.while_waiting && !r.while_waiting()) return FakeChildRunner::ended(platform::ChildEnd::Stopped);
            }
            const std::string file = std::filesystem::path(r.argv.back() == "-" ? r.argv[r.argv.size() - 2]
                                                                                 : r.argv.back())
                                         .filename()
                                         .string();
            const auto it = answers.find(file);
            return it != answers.end() ? it->second : FakeChildRunner::exited(0, "Text von " + file + "\n");
        };
        copier.use_child_processes(runner);
    }
    long count(const std::string& text) const { return std::count(heard.begin(), heard.end(), text); }
};

// Umlauts become the device's codes, „ “ and – their plain forms, € the
// currency sign; the paragraph's blank line one VT, the line end one CR.
TEST_F(ConvertSend, TheTextGoesUnderTheFilesNameAndTheRequestCountsItsLength) {
    folder.write("Brief.docx", kDocx);
    set_names({"Brief.docx"});
    answers["Brief.docx"] = FakeChildRunner::exited(0, "Größe „Maß“ – 5 €\n\nZweiter Absatz\nEnde\n");
    const Bytes device_text{'G', 'r', 0x94, 0xE1, 'e', ' ', '"', 'M', 'a', 0xE1, '"', ' ', '-', ' ', '5', ' ', 207,
                            0x0B, 'Z', 'w', 'e', 'i', 't', 'e', 'r', ' ', 'A', 'b', 's', 'a', 't', 'z', 0x0D,
                            'E', 'n', 'd', 'e', 0x0D};
    // One byte short of the need, then exactly enough: the need is the text's.
    kivro.free_normal = static_cast<std::int32_t>(device_text.size()) + 29 + 10 - 1;
    start_device(3);
    EXPECT_EQ(request(), transfer::CopyRequest::NotPossible);
    kivro.free_normal += 1;
    EXPECT_EQ(request(), transfer::CopyRequest::Asked);
    EXPECT_EQ(yes(), transfer::CopyResult::Done);
    drain();
    ASSERT_EQ(kivro.documents.size(), 1u);
    const sim::ReceivedDocument& doc = kivro.documents[0];
    EXPECT_EQ(doc.name(), "Brief.docx");
    EXPECT_EQ(doc.stream, device_text);
    EXPECT_EQ(doc.announced_length(), static_cast<std::int32_t>(device_text.size()));
    EXPECT_EQ(doc.opening[16], 32);  // a plain text document
    EXPECT_EQ(count("zu wenig Speicher vorhanden"), 1);
    EXPECT_EQ(marks(), (std::vector<bool>{false}));
    // Two requests and a transfer, one conversion.
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].argv[0], "pandoc");
}

TEST_F(ConvertSend, WhatCannotBeConvertedStaysMarkedAndTheOthersGo) {
    folder.write("a-geheim.pdf", "%PDF-1.7 encrypted");
    folder.write("b-gut.txt", "Hallo");
    folder.write("c-leer.docx", kDocx);
    folder.write("d-brief.md", "# Brief");
    set_names({"a-geheim.pdf", "b-gut.txt", "c-leer.docx", "d-brief.md"});
    mark({0, 1, 2, 3});
    answers["a-geheim.pdf"] = FakeChildRunner::exited(1, "", "Command Line Error: Incorrect password\n");
    answers["c-leer.docx"] = FakeChildRunner::exited(0, "\n");
    start_device(2);
    EXPECT_EQ(request(), transfer::CopyRequest::Asked);
    EXPECT_EQ(yes(), transfer::CopyResult::Done);
    drain();

    ASSERT_EQ(kivro.documents.size(), 2u);
    EXPECT_EQ(kivro.documents[0].name(), "b-gut.txt");
    EXPECT_EQ(kivro.documents[1].name(), "d-brief.md");
    EXPECT_EQ(kivro.documents[1].stream, bytes_of("Text von d-brief.md\r"));
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, true, false}));
    // Said at the request and again when the copy passes them by.
    EXPECT_EQ(count("Datei ist geschützt"), 2);
    EXPECT_EQ(count("Datei enthält keinen Text"), 2);
    EXPECT_EQ(count("zu wenig Speicher, Übertragung abgebrochen"), 0);
    EXPECT_EQ(Texts(heard.end() - 7, heard.end()),
              (Texts{"2", "Dateien", "kopiert", "2", "Dateien", "bleiben markiert", "Menü Dateiverwaltung empfangen"}));
    const auto& history = bars.history;
    EXPECT_NE(std::find(history.begin(), history.end(),
                        "Status: a-geheim.pdf: Datei ist geschützt: PDF mit Kennwort verschlüsselt"),
              history.end());
    EXPECT_NE(std::find(history.begin(), history.end(),
                        "Status: c-leer.docx: Datei enthält keinen Text: Dokument ist leer"),
              history.end());
    EXPECT_EQ(runner.runs.size(), 3u);
}

TEST_F(ConvertSend, ALongConversionKeepsTheDeviceInformed) {
    folder.write("Buch.epub", kEpub);
    set_names({"Buch.epub"});
    seconds = 21;
    start_device(1);
    EXPECT_EQ(request(), transfer::CopyRequest::Asked);
    drain();
    // The first note after 2 s, then every 5 s.
    EXPECT_EQ(count("bitte warten"), 4);
    EXPECT_TRUE(channel.link_active());
    EXPECT_EQ(Texts(heard.end() - 2, heard.end()), (Texts{"vom P C kopieren?", "ja, nein, Abbruch?"}));
}

// Said once, at the first document converted, and only where the children
// run as they are.
struct SandboxCase {
    platform::ChildSandbox sandbox;
    const char* status;  // empty: none
};
void PrintTo(const SandboxCase& c, std::ostream* os) { *os << static_cast<int>(c.sandbox); }
class ConvertersSandbox : public ConvertSend, public ::testing::WithParamInterface<SandboxCase> {};

TEST_P(ConvertersSandbox, IsSaidOnceWhereThereIsNone) {
    runner.sandbox_answer = GetParam().sandbox;
    folder.write("a.txt", "Hallo");
    folder.write("b.md", "# Brief");
    folder.write("c.docx", kDocx);
    set_names({"a.txt", "b.md", "c.docx"});
    start_device(3);
    // A plain file converts nothing, and says nothing of it.
    EXPECT_EQ(request(), transfer::CopyRequest::Asked);
    EXPECT_EQ(runner.sandbox_asked, 0);
    mark({1, 2});
    EXPECT_EQ(request(), transfer::CopyRequest::Asked);
    EXPECT_EQ(yes(), transfer::CopyResult::Done);
    drain();
    const std::string status = GetParam().status;
    EXPECT_EQ(bars.statuses<platform::ConvertersWithoutSandbox>(), status.empty() ? Texts{} : Texts{status});
    EXPECT_EQ(runner.sandbox_asked, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Each, ConvertersSandbox,
    ::testing::Values(
        SandboxCase{platform::ChildSandbox::NotInstalled,
                    "Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (Paket bubblewrap fehlt)"},
        SandboxCase{platform::ChildSandbox::CannotRun,
                    "Umwandlung ohne Sandbox: bubblewrap nicht verfügbar (bwrap kann hier keine Sandbox anlegen)"},
        SandboxCase{platform::ChildSandbox::On, ""}));

// The same bytes under a name that is no document's go exactly alike.
TEST_F(ConvertSend, WithConversionOffOrInBinaryModeTheBytesGoAsTheyAre) {
    const struct {
        const char* what;
        bool convert, binary;
    } cases[] = {{"conversion off", false, false}, {"binary mode", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kivro.documents.clear();
        opt.convert_documents = c.convert;
        opt.switch_binary = c.binary;
        opt.set_char_table(settings::CharTable::Ascii);
        folder.write("Brief.docx", kDocx);
        folder.write("Brief.bin", kDocx);
        set_names({"Brief.bin", "Brief.docx"});
        mark({0, 1});
        start_device(2);
        EXPECT_EQ(request(), transfer::CopyRequest::Asked);
        EXPECT_EQ(yes(), transfer::CopyResult::Done);
        drain();
        ASSERT_EQ(kivro.documents.size(), 2u);
        EXPECT_EQ(kivro.documents[1].name(), "Brief.docx");
        EXPECT_EQ(kivro.documents[1].stream, kivro.documents[0].stream);
        EXPECT_EQ(kivro.documents[1].text(), bytes_of(kDocx)) << "no table, and no line end in it for text mode to change";
    }
    EXPECT_TRUE(runner.runs.empty());
}

}  // namespace
}  // namespace kivro::test
