// SPDX-License-Identifier: GPL-3.0-or-later
// Speech and number blocks as the device receives them, through the in-process
// device on the fake serial pair.
#include <gtest/gtest.h>

#include "link_fixture.h"
#include "speech/speech_output.h"

namespace kivro::test {
namespace {

using Kind = sim::Spoken::Kind;

// Flattens sim::Spoken into one comparable value so a whole expected sequence can be checked with
// ==; level_or_number carries the level for a text and the value for a number, and a number's text
// is empty.
struct Heard {
    Kind kind;
    std::string text;
    int level_or_number;
    bool operator==(const Heard&) const = default;
};
// Lets gtest print a mismatching Heard readably, e.g. "text 'brief' level 0" or "number 1234".
std::ostream& operator<<(std::ostream& o, const Heard& h) {
    return o << (h.kind == Kind::Text ? "text '" + h.text + "' level " : "number ") << h.level_or_number;
}
Heard T(std::string t, int level) { return {Kind::Text, std::move(t), level}; }
Heard N(int n) { return {Kind::Number, "", n}; }

struct SpeechTest : LinkFixture {
    speech::SpeechOutput speech{channel};
    std::vector<sim::Spoken> spoken;

    SpeechTest() { opt.sw_hs = false; }

    // Runs `pc` while the device serves speech; the PC then ends with its ready
    // block, as after a key command.
    void run(std::function<void()> pc, std::function<void(sim::Device&)> setup = {}) {
        // Cleared first so heard() reports only what this run's device received.
        spoken.clear();
        channel.assume_connected(false);
        // setup is copied into the lambda; spoken is captured by reference and filled from the
        // device's record once serving stops.
        device(false, [&, setup](sim::Device& d) {
            if (setup) setup(d);
            d.serve_until_ready(60000);
            spoken = d.spoken;
        });
        pc();
        // The acknowledged ready block is what ends serve_until_ready on the device; without it
        // the device would keep serving until its 60000 limit.
        channel.send_acknowledged(link::control_block(link::kReady), link::timeout::kCommandDone, link::timeout::kAck);
        drain();
    }
    std::vector<Heard> heard() const {
        std::vector<Heard> out;
        for (const auto& s : spoken)
            out.push_back(s.kind == Kind::Text ? T(s.text, s.level) : N(s.number));
        return out;
    }
};

// The second header byte is 6 plus the level, with levels above 3 held at 9 (level 5 gives 9);
// text longer than 64 bytes is cut to 64, and the rest of the 64-byte payload is zero.
TEST_F(SpeechTest, TextBlockLayout) {
    struct Case {
        std::string text;
        int level;
        std::uint8_t type;
        std::string arrives;
    };
    const std::string seventy(70, 'x');
    const std::vector<Case> cases{
        {"abc", 0, 6, "abc"},
        {"a", 1, 7, "a"},
        {"Name", 2, 8, "Name"},
        {"drei", 3, 9, "drei"},
        {"fünf", 5, 9, "fünf"},
        {seventy, 0, 6, std::string(64, 'x')},
        {"", 0, 6, ""},
    };
    for (const auto& c : cases) {
        // Clears earlier cases' bytes so bytes_from_pc holds only this case's block.
        world.clear_wire();
        run([&] { speech.speak_text(c.text, c.level); });
        ASSERT_EQ(spoken.size(), 1u) << c.text;
        EXPECT_EQ(spoken[0].text, c.arrives);
        // The first two bytes from the PC are the block's header.
        const auto pc = world.bytes_from_pc();
        ASSERT_GE(pc.size(), 68u);
        EXPECT_EQ(pc[0], 0);
        EXPECT_EQ(pc[1], c.type) << c.text;
        // Zeros after the text.
        for (std::size_t i = 2 + std::min<std::size_t>(c.text.size(), 64); i < 66; ++i)
            EXPECT_EQ(spoken[0].payload[i - 2], 0) << c.text << " byte " << i;
    }
}

// The payload bytes must be the same with either switch_ansi setting, and the device turns them
// back into the same UTF-8 text.
TEST_F(SpeechTest, UmlautsArriveInDeviceCodeWhateverTheTable) {
    for (bool ansi : {true, false}) {
        opt.switch_ansi = ansi;
        run([&] { speech.speak_text("Größe ÄÖÜ", 0); });
        ASSERT_EQ(spoken.size(), 1u);
        // Device code is code page 850: ö 0x94, ß 0xE1, Ä 0x8E, Ö 0x99, Ü 0x9A.
        const std::vector<std::uint8_t> want{'G', 'r', 0x94, 0xE1, 'e', ' ', 0x8E, 0x99, 0x9A};
        EXPECT_EQ(std::vector<std::uint8_t>(spoken[0].payload.begin(), spoken[0].payload.begin() + 9), want);
        EXPECT_EQ(spoken[0].text, "Größe ÄÖÜ");
    }
}

TEST_F(SpeechTest, NumberBlockBytes) {
    run([&] { speech.speak_number(1234, 0); });
    const auto pc = world.bytes_from_pc();
    ASSERT_GE(pc.size(), 68u);
    const std::vector<std::uint8_t> head(pc.begin(), pc.begin() + 7);
    // Type 15, then 1234 = 0x04D2 written low byte first as D2 04 00 00.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{0, 15, 0xD2, 0x04, 0, 0, 0}));
    for (std::size_t i = 7; i < 66; ++i) EXPECT_EQ(pc[i], 0) << i;
    EXPECT_EQ(heard(), (std::vector<Heard>{N(1234)}));

    // Checks the arg value the device reads out of the block, here 7.
    run([&] { speech.speak_number(0x01020304, 7); });
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].number, 0x01020304);
    EXPECT_EQ(spoken[0].arg, 7);
}

TEST_F(SpeechTest, DeviceThatNeverFinishesSpeakingEndsTheLink) {
    std::int64_t start = 0, end = 0;
    device(false, [&](sim::Device& d) {
        d.faults.speech_never_ends = true;
        d.serve_until_ready(100000);  // the PC never sends its ready block
    });
    channel.assume_connected(false);
    start = world.now_ms();
    speech.speak_text("hallo", 0);
    end = world.now_ms();
    EXPECT_FALSE(channel.link_active());
    // The end-of-speech wait allows 2 x 20000 units (728 ticks, 36.4 s) per byte.
    EXPECT_NEAR(static_cast<double>(end - start), 36400.0, 50.0);
    drain();
}

// With no answer at all the link is given up within 2 s, far sooner than the 36.4 s allowed while
// speech is running.
TEST_F(SpeechTest, SilentDeviceEndsTheLinkWithinTheFirstLimit) {
    device(false, [](sim::Device& d) { d.faults.silent = true; });
    channel.assume_connected(false);
    const auto start = world.now_ms();
    speech.speak_text("hallo", 0);
    EXPECT_FALSE(channel.link_active());
    EXPECT_LE(world.now_ms() - start, 2000);
    drain();
}

// 0 and 1 are spoken as words, and every larger count as a number block followed by the text
// "Dateien".
TEST_F(SpeechTest, FileCount) {
    struct Case {
        std::int32_t n;
        std::vector<Heard> want;
    };
    const std::vector<Case> cases{
        {0, {T("keine datei", 0)}},
        {1, {T("eine datei", 0)}},
        {2, {N(2), T("Dateien", 0)}},
        {1000, {N(1000), T("Dateien", 0)}},
        {100000, {N(100000), T("Dateien", 0)}},
    };
    for (const auto& c : cases) {
        run([&] { speech.speak_file_count(c.n); });
        EXPECT_EQ(heard(), c.want) << c.n;
    }
}

// Below level 2 the text is lowercased and split at blanks; each digit or sign becomes its own
// level-1 block, so "Brief 2.TXT" gives brief, 2, ., txt. Runs of blanks give nothing, and level 2
// passes the text through whole.
TEST_F(SpeechTest, ParseTextSplitsNamesIntoWordsAndSigns) {
    struct Case {
        std::string text;
        int level;
        std::vector<Heard> want;
    };
    const std::vector<Case> cases{
        {"Brief 2.TXT", 0, {T("brief", 0), T("2", 1), T(".", 1), T("txt", 0)}},
        {"Müller", 0, {T("müller", 0)}},
        {"Müller", 1, {T("müller", 1)}},
        {"Müller", 2, {T("Müller", 2)}},
        {"ÄRGER_Öl-2024", 0,
         {T("ärger", 0), T("_", 1), T("öl", 0), T("-", 1), T("2", 1), T("0", 1), T("2", 1), T("4", 1)}},
        {"", 0, {}},
        {"  a  b ", 0, {T("a", 0), T("b", 0)}},
        {"..", 0, {T(".", 1), T(".", 1)}},
        {"Café Ørsted", 0, {T("café", 0), T("ørsted", 0)}},
        {"Brief 2.TXT", 2, {T("Brief 2.TXT", 2)}},
    };
    for (const auto& c : cases) {
        run([&] { speech.parse_text(c.text, c.level); });
        EXPECT_EQ(heard(), c.want) << c.text << " level " << c.level;
    }
}

// A path that is only a root returns itself, a trailing separator returns an empty string, and
// without a second argument only "/" separates, so "/home/a\\b" ends in "a\\b".
TEST(LastPathPart, DriveLetterAndSlashPaths) {
    struct Case {
        std::string path;
        std::string want;
    };
    const std::vector<Case> backslash{
        {"C:\\", "C:\\"}, {"C:\\Daten", "Daten"}, {"C:\\Daten\\Briefe", "Briefe"},
        {"Daten", "Daten"}, {"C:\\Daten\\", ""}, {"", ""},
    };
    for (const auto& c : backslash) EXPECT_EQ(speech::last_path_part(c.path, "\\/"), c.want) << c.path;
    const std::vector<Case> slash{
        {"/", "/"}, {"/home", "home"}, {"/home/anna/Briefe", "Briefe"}, {"/home/", ""},
        {"Daten", "Daten"}, {"", ""}, {"/home/a\\b", "a\\b"},
    };
    for (const auto& c : slash) EXPECT_EQ(speech::last_path_part(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace kivro::test
