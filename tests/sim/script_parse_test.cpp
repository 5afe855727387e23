// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "sim/script.h"

namespace kivro::test {
namespace {

using sim::parse_line;
using Words = std::vector<std::string>;

// Builds the standard command table on the first call and keeps it in a function-local static.
// Every test below then parses against the same table, and adding commands elsewhere needs a copy,
// as the last test shows.
const sim::CommandTable& table() {
    static const sim::CommandTable t = sim::standard_commands();
    return t;
}

TEST(ScriptParse, GoodLines) {
    struct Case {
        const char* line;
        const char* command;
        Words args;
        // True only for the rows whose line starts with "fails".
        bool must_fail;
    };
    const Case cases[] = {
        {"connect", "connect", {}, false},
        {"connect 20000", "connect", {"20000"}, false},
        {"  key 16   # dot 1", "key", {"16"}, false},
        {"key 0x44 17 1", "key", {"0x44", "17", "1"}, false},
        {"key 255 255 255", "key", {"255", "255", "255"}, false},
        {"idle 1500", "idle", {"1500"}, false},
        {"longwait", "longwait", {}, false},
        {"ready", "ready", {}, false},
        {"silent 5000", "silent", {"5000"}, false},
        {"expect \"Bitte P C -Datei auswählen\"", "expect", {"Bitte P C -Datei auswählen"}, false},
        {"expect \"sagt \\\"ja\\\" \\\\ nein\"", "expect", {"sagt \"ja\" \\ nein"}, false},
        {"expect \"#1\"  # the hash inside the text is no comment", "expect", {"#1"}, false},
        {"expect \"\"", "expect", {""}, false},
        {"expect-number 1234", "expect-number", {"1234"}, false},
        {"fault drop 5", "fault", {"drop", "5"}, false},
        {"fault corrupt 67", "fault", {"corrupt", "67"}, false},
        {"fault handshake 166", "fault", {"handshake", "166"}, false},
        {"fault clear", "fault", {"clear"}, false},
        {"speech-ms 300", "speech-ms", {"300"}, false},
        {"reconnect 20000", "reconnect", {"20000"}, false},
        {"repeat-connect", "repeat-connect", {}, false},
        {"chord thumb+k", "chord", {"thumb+k"}, false},
        {"chord \"dots 3 6\"", "chord", {"dots 3 6"}, false},
        {"fails chord dot6", "chord", {"dot6"}, true},
        {"fails key 16", "key", {"16"}, true},
        {"fails connect 3000", "connect", {"3000"}, true},
        {"quit\r", "quit", {}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        // The line number 7 is arbitrary. The test checks that parse_line copies it into the step
        // unchanged and leaves error empty on success.
        auto s = parse_line(c.line, 7, table(), &error);
        ASSERT_TRUE(s.has_value()) << c.line << ": " << error;
        EXPECT_EQ(error, "") << c.line;
        EXPECT_EQ(s->line, 7);
        EXPECT_EQ(s->command, c.command) << c.line;
        EXPECT_EQ(s->args, c.args) << c.line;
        EXPECT_EQ(s->must_fail, c.must_fail) << c.line;
    }
}

// Blank, whitespace-only and comment-only lines give no step and no error. The error starts as
// "stale", so passing shows that parse_line clears it rather than just leaving it alone.
TEST(ScriptParse, BlankAndCommentLinesAreNoSteps) {
    for (const char* line : {"", "   ", "\t", "# just a comment", "   # indented comment", "\r"}) {
        std::string error = "stale";
        EXPECT_FALSE(parse_line(line, 1, table(), &error).has_value()) << line;
        EXPECT_EQ(error, "") << line;
    }
}

// Only a fragment of each error is matched, through find. The rows pin the rules. Command names
// are case-sensitive ("Key" is unknown). Key arguments run from 0 to 255 and accept hex. "fault"
// blocks run from 0 to 67. "fails" is refused for commands that cannot fail, such as expect and
// quit, and it still reports an unknown command by name.
TEST(ScriptParse, BadLinesSayWhy) {
    struct Case {
        const char* line;
        const char* why;  // part of the error text
    };
    const Case cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"Key 16", "unknown command \"Key\""},
        {"key", "too few arguments"},
        {"key 16 0 0 0", "too many arguments"},
        {"key 256", "\"256\" is not a number from 0 to 255"},
        {"key -1", "is not a number"},
        {"key 1x", "is not a number"},
        {"key 0x", "is not a number"},
        {"key dot1", "is not a number"},
        {"idle", "too few arguments"},
        {"idle 3600001", "is not a number"},
        {"longwait 5", "too many arguments"},
        {"quit now", "too many arguments"},
        {"expect", "give one text in double quotes"},
        {"expect \"a\" \"b\"", "give one text in double quotes"},
        {"expect \"unterminated", "text without closing quote"},
        {"expect \"a\"b", "blank expected after the closing quote"},
        {"expect a\"b\"", "quote inside a word"},
        {"expect \"a\\nb\"", "backslash"},
        {"expect-number x", "is not a number"},
        {"chord", "give one chord name"},
        {"chord dots 3 6", "give one chord name"},
        {"chord thumb+dot9", "dot9"},
        {"chord thumb+zz", "zz"},
        {"fault", "which fault?"},
        {"fault drop", "too few arguments"},
        {"fault drop 68", "is not a number from 0 to 67"},
        {"fault melt 1", "unknown fault \"melt\""},
        {"fault clear 1", "too many arguments"},
        {"fails", "fails: which command?"},
        {"fails expect \"x\"", "fails: expect cannot fail"},
        {"fails quit", "fails: quit cannot fail"},
        {"fails jump", "unknown command \"jump\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_line(c.line, 1, table(), &error).has_value()) << c.line;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << " gave: " << error;
    }
}

// Document commands keep their name=value options as whole words in args, in the order written.
// The parser does not split them.
TEST(ScriptParse, DocumentCommands) {
    const Words good[] = {
        {"memory 0 0 0", "memory", "0", "0", "0"},
        {"memory 2147483647 0x400 1024", "memory", "2147483647", "0x400", "1024"},
        {"accept", "accept"},
        {"refuse", "refuse"},
        {"reorganise-ms 50", "reorganise-ms", "50"},
        {"send-document doc.bin", "send-document", "doc.bin"},
        {"send-document \"mein brief.bin\" info=i.bin length=0 b4=10 b5=0 last-type=0", "send-document",
         "mein brief.bin", "info=i.bin", "length=0", "b4=10", "b5=0", "last-type=0"},
        {"send-document d.bin corrupt=0 refusal-ms=2000", "send-document", "d.bin", "corrupt=0", "refusal-ms=2000"},
        {"fails send-document d.bin silent-after-info=1", "send-document", "d.bin", "silent-after-info=1"},
        {"send-text \"Brief|Lieber Hans,|\" eol=| marker=0:7 marker=17:200 marker=0:9", "send-text",
         "Brief|Lieber Hans,|", "eol=|", "marker=0:7", "marker=17:200", "marker=0:9"},
        {"send-text \"\" marker=0:2 length=100", "send-text", "", "marker=0:2", "length=100"},
        {"send-text \"Grüße\" marker=5:0xFF silent-after=0", "send-text", "Grüße", "marker=5:0xFF", "silent-after=0"},
        {"save-received \"/tmp/ein Ordner\"", "save-received", "/tmp/ein Ordner"},
        {"expect-received 0", "expect-received", "0"},
        {"expect-refusals 2", "expect-refusals", "2"},
        {"fails send-text \"x\" drop=0", "send-text", "x", "drop=0"},
        {"copy-fault drop 3", "copy-fault", "drop", "3"},
    };
    // In each row, c[0] is the line, c[1] the expected command and the rest the expected
    // arguments, compared as a slice of the same vector.
    for (const Words& c : good) {
        std::string error;
        auto s = parse_line(c[0], 1, table(), &error);
        ASSERT_TRUE(s.has_value()) << c[0] << ": " << error;
        EXPECT_EQ(s->command, c[1]) << c[0];
        EXPECT_EQ(s->args, Words(c.begin() + 2, c.end())) << c[0];
    }

    struct Bad {
        const char* line;
        const char* why;
    };
    // These rows fix the option rules. Each option must have the form name=value and may appear
    // only once. Fault options exclude each other. A marker needs <before>:<code>, with before no
    // greater than the text's length (0 to 3 for "abc") and code from 2 to 255. eol takes one
    // printable ASCII character. The text must be encodable in Windows-1252.
    const Bad bad[] = {
        {"memory 1 2", "too few arguments"},
        {"memory 1 2 3 4", "too many arguments"},
        {"memory 2147483648 0 0", "not a number from 0 to 2147483647"},
        {"accept all", "too many arguments"},
        {"fails accept", "accept cannot fail"},
        {"send-document", "which file of device bytes?"},
        {"send-document d.bin i.bin", "\"i.bin\" is no option of the form name=value"},
        {"send-document d.bin =3", "is no option"},
        {"send-document d.bin size=3", "unknown option \"size\""},
        {"send-document d.bin info=", "info=: which file?"},
        {"send-document d.bin length=-1", "length=-1: not a number"},
        {"send-document d.bin length=2147483648", "not a number from 0 to 2147483647"},
        {"send-document d.bin b4=256", "b4=256: not a number from 0 to 255"},
        {"send-document d.bin last-type=3", "type 3 announces more text blocks"},
        {"send-document d.bin length=1 length=2", "option length given twice"},
        {"send-document d.bin corrupt=1 silent-after=2", "at most one of corrupt, drop, silent-after"},
        {"send-text \"x\" drop=1 corrupt=0", "at most one of corrupt, drop"},
        {"copy-fault lose 1", "unknown fault \"lose\""},
        {"copy-fault silent", "give the fault and the block number"},
        {"send-document d.bin marker=0:7", "unknown option \"marker\""},
        {"send-document d.bin eol=|", "unknown option \"eol\""},
        {"send-text", "which text?"},
        {"send-text \"abc\" marker=4:7", "before from 0 to 3 (the text's length)"},
        {"send-text \"abc\" marker=1:1", "code from 2 to 255"},
        {"send-text \"abc\" marker=1", "give <before>:<code>"},
        {"send-text \"abc\" marker=1:256", "give <before>:<code>"},
        {"send-text \"abc\" eol=||", "eol=||: give one printable ASCII character"},
        {"send-text \"abc\" eol=ü", "give one printable ASCII character"},
        {"send-text \"abc\" eol=| eol=/", "option eol given twice"},
        {"send-text \"1 €, 1 ☺\"", "characters that Windows-1252 lacks"},
        {"save-received", "give one folder"},
        {"save-received a b", "give one folder"},
        {"save-received \"\"", "the folder has no name"},
        {"expect-received", "too few arguments"},
        {"expect-received x", "is not a number"},
        {"expect-refusals 1 2", "too many arguments"},
    };
    for (const Bad& c : bad) {
        std::string error;
        EXPECT_FALSE(parse_line(c.line, 1, table(), &error).has_value()) << c.line;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.line << " gave: " << error;
    }
}

TEST(ScriptParse, WholeScriptStopsAtTheFirstBadLineWithItsNumber) {
    const auto good = sim::parse_script("# greeting\nconnect\n\nkey 0\nexpect \"x\"\nquit\n", table());
    ASSERT_TRUE(good.ok()) << good.error;
    ASSERT_EQ(good.steps.size(), 4u);
    EXPECT_EQ(good.steps[1].command, "key");
    EXPECT_EQ(good.steps[1].line, 4);
    EXPECT_EQ(good.steps[3].line, 6);

    const auto bad = sim::parse_script("connect\r\nkey 16\r\nkey 999\r\nquit\r\n", table());
    EXPECT_FALSE(bad.ok());
    EXPECT_TRUE(bad.steps.empty());
    // rfind with position 0 is a starts-with test: the error must begin with the line number and
    // command.
    EXPECT_EQ(bad.error.rfind("line 3: key: ", 0), 0u) << bad.error;
    // The usage helps to fix the line.
    EXPECT_NE(bad.error.find("key <code> [flags] [extra]"), std::string::npos) << bad.error;

    // An empty script parses as ok.
    EXPECT_TRUE(sim::parse_script("", table()).ok());
}

// parse_number(text, max) takes plain decimal or 0x/0X hex up to max. For example, "0xF4" is
// 15*16+4 = 244. Empty text, signs (even "-0"), surrounding blanks, a bare "0x", exponents and
// values beyond max are rejected. A number too large for any integer type is rejected too, not
// wrapped.
TEST(ScriptParse, NumbersAreDecimalOrHexWithinTheirRange) {
    EXPECT_EQ(sim::parse_number("0", 255), 0);
    EXPECT_EQ(sim::parse_number("255", 255), 255);
    EXPECT_EQ(sim::parse_number("0xF4", 255), 244);
    EXPECT_EQ(sim::parse_number("0X10", 255), 16);
    for (const char* bad : {"", "256", "0x100", "+1", "-0", " 1", "1 ", "0x", "0x-1", "1e3", "99999999999999999999"})
        EXPECT_FALSE(sim::parse_number(bad, 255).has_value()) << bad;
}

// A command is added to a copy of the standard table. The entry has a usage, a description, an
// argument check that returns an empty string when the arguments are valid, a run function and a
// flag. The parser then accepts the new command, including with a fails prefix.
TEST(ScriptParse, MoreCommandsCanBeAdded) {
    sim::CommandTable t = sim::standard_commands();
    int ran = 0;
    t.add({"send-picture <name>", "sends a picture",
           [](const Words& a) { return a.size() == 1 ? std::string() : std::string("one name"); },
           [&ran](sim::ScriptContext&, const Words&) {
               // Counts runs of the command. Parsing alone never calls it, so it stays 0 in this
               // test.
               ++ran;
               return std::string();
           },
           true});
    std::string error;
    auto s = parse_line("fails send-picture bild.png", 1, t, &error);
    ASSERT_TRUE(s.has_value()) << error;
    EXPECT_EQ(s->args, Words{"bild.png"});
    EXPECT_FALSE(parse_line("send-picture", 1, t, &error).has_value());
    // A failed check's text is followed by the command's usage in parentheses.
    EXPECT_NE(error.find("one name (send-picture <name>)"), std::string::npos) << error;
    // The shared table() was never changed, so it still rejects send-picture as unknown.
    EXPECT_FALSE(parse_line("send-picture x", 1, table(), &error).has_value());
}

}  // namespace
}  // namespace kivro::test
