// SPDX-License-Identifier: GPL-3.0-or-later
// The action table: commands that speak, the level of detail, the copy and
// save requests with their answers, and the braille keyboard mode.
#include <cctype>

#include "browser_fixture.h"
#include "core_options.h"
#include "charset/cp1252.h"
#include "phrases/phrases.h"

namespace kivro::test {
namespace {

using V = std::vector<std::string>;
namespace c = chord;

// The transfer as the dispatcher sees it.
struct RecordingSend : transfer::CopyCommands {
    // Each override appends one line here, so a single vector comparison checks both the order and
    // the arguments of the dispatcher's calls; carry_out_copy appends " announced" only when the
    // space flag is set.
    std::vector<std::string> calls;
    transfer::CopyRequest request_copy(int mode) override {
        calls.push_back("request_copy " + std::to_string(mode));
        // Every request reports Asked, so in the sessions below each copy or save leaves a
        // question open for the next yes, no or cancel to answer.
        return transfer::CopyRequest::Asked;
    }
    transfer::CopyResult carry_out_copy(int mode, bool space_flag) override {
        calls.push_back("carry_out_copy " + std::to_string(mode) + (space_flag ? " announced" : ""));
        // Always Done, so a yes that answers an open request produces no spoken error in these
        // sessions.
        return transfer::CopyResult::Done;
    }
    void announce_file_info(const std::string& name) override { calls.push_back("file info " + name); }
};

struct RecordingKeyboard : keyboard::BrailleKeyboard {
    std::vector<std::pair<int, int>> keys;
    // Code and flags are widened to int pairs and kept in arrival order, so the keyboard-mode test
    // can compare them with one literal list.
    void type_braille_key(std::uint8_t code, std::uint8_t flags) override { keys.emplace_back(code, flags); }
};

struct Dispatch : BrowserFixture {};

TEST_F(Dispatch, CommandsThatOnlySpeak) {
    start();
    // The port number set here is the "#3" that the version phrase reads back.
    edit_options(*core, [&](settings::Options& o) { o.com_num = 3; });
    // Each entry is a key and the phrases the device should hear, in order; an empty list expects
    // silence. The dot 7 and dot 8 keys with extra bits are dropped quietly, while blank+k and
    // thumb+cell:255 are refused aloud.
    session({
        {c::version,
         {phrases::version_phrase(), "..Einstellungen. com ", "#3",
          ".Zeichentabelle ANSI, für Windows", ".Textmodus"}},
        {c::status, {"Empfangen vom P C, Verbindung ist aktiv.", "Abbrechen mit dem Abbruchbefehl möglich."}},
        {"blank+k", {"ungültiger Befehl"}},
        {"thumb+cell:255", {"ungültiger Befehl"}},
        {"dot7+extra:1", {}},
        {"dot8+extra:2", {}},
    });
    // Options persist between sessions: only the charset and mode phrases change here, and the
    // port stays 3.
    edit_options(*core, [&](settings::Options& o) { o.switch_ansi = false; });
    edit_options(*core, [&](settings::Options& o) { o.switch_binary = true; });
    session({{c::version,
              {phrases::version_phrase(), "..Einstellungen. com ", "#3",
               ".Zeichentabelle ASCII, für dos", ".Binärmodus"}}});
    edit_options(*core, [&](settings::Options& o) { o.switch_utf8 = true; });  // wins over the ANSI switch, whatever it says
    // Binary mode is still reported with UTF-8 on, so the mode phrase does not depend on the
    // charset switches.
    session({{c::version,
              {phrases::version_phrase(), "..Einstellungen. com ", "#3",
               ".Zeichentabelle U T F 8, für Linux", ".Binärmodus"}}});
}

// The device says the program's version digit by digit.
TEST(VersionPhrase, DigitsAsGermanWordsAndPunktForTheDot) {
    const struct {
        const char* version;
        const char* spoken;
    } cases[] = {
        {"0.2", "null punkt zwei"},
        {"0.1", "null punkt eins"},
        {"1.10", "eins punkt eins null"},
        {"2.5.3", "zwei punkt fünf punkt drei"},
        {"6.7.8.9", "sechs punkt sieben punkt acht punkt neun"},
        {"4", "vier"},
    };
    // Streaming the input version names the failing case.
    for (const auto& c : cases) EXPECT_EQ(phrases::spoken_version(c.version), c.spoken) << c.version;
    // The full phrase is built from spoken_version(kProgramVersion), so this check holds for any
    // value of that constant.
    EXPECT_EQ(phrases::version_phrase(), "kiwro link . Version " + phrases::spoken_version(kProgramVersion) + ".");
}

// Repeating announce raises the detail from @1 to @2. The ignored dot 7 key resets it, so the next
// announce is @1 again. Later the same key throws away the typed "q", so enter is taken as the
// thumb key.
TEST_F(Dispatch, IgnoredKeyEmptiesTheTypedSelectionAndResetsTheDetail) {
    session({
        {c::announce, {"anna@1"}},
        {c::announce, {"Anna@2"}},
        {"dot7+extra:1", {}},
        {c::announce, {"anna@1"}},
        {"q", {"Auswahl", "q@1"}},
        {"dot7+extra:1", {}},
        // Nothing typed any more: the thumb key enters instead of applying.
        {c::enter, {"kein Verzeichnis ausgewählt"}},
    });
    EXPECT_EQ(view.box, "");
}

TEST_F(Dispatch, LevelsOfDetailForTheEntryAndTheFolder) {
    start("c/Briefe");
    std::string lower;
    // Casting to unsigned char before tolower keeps bytes above 127 out of the negative range,
    // where tolower's behaviour is undefined.
    for (char ch : tree.path("c/Briefe")) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    // The folder path at level 0, split by hand: words, and every other sign alone.
    V words{"Verzeichnis"};
    std::string run;
    // Letters gather into words; digits, dots, slashes and spaces each become their own "x@1"
    // entry. A path such as "c/briefe" gives Verzeichnis, c, /@1, briefe.
    for (char ch : lower) {
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            run.push_back(ch);
            continue;
        }
        if (!run.empty()) words.push_back(run);
        run.clear();
        words.push_back(std::string(1, ch) + "@1");
    }
    // Flushes the last word, since the path ends in a letter and the loop only pushes a run when a
    // non-letter follows it.
    if (!run.empty()) words.push_back(run);

    // Announce cycles through three forms: split words, the whole lowercase name at @1, and the
    // original case at @2, then back to split words. Moving with next shows the split form, so the
    // first announce after it is @1.
    session({
        {c::next, {"brief", "2@1", ".@1", "txt"}},
        {c::announce, {"brief 2.txt@1"}},
        {c::announce, {"brief 2.TXT@2"}},
        {c::announce, {"brief", "2@1", ".@1", "txt"}},
        {c::announce, {"brief 2.txt@1"}},
        {c::folder, words},
        {c::folder, {"Verzeichnis", lower + "@1"}},
        {c::folder, {"Verzeichnis", tree.path("c/Briefe") + "@2"}},
        {c::folder, words},
        // Another command in between starts the count again.
        {c::announce, {"brief 2.txt@1"}},
        {c::folder, words},
        {c::announce, {"brief 2.txt@1"}},
        {c::next, {"info", ".@1", "kvi"}},
        {c::announce, {"info.kvi@1"}},
    });
}

TEST_F(Dispatch, CopySaveAndTheirAnswers) {
    start();
    RecordingSend send;
    browser().set_copy_commands(&send);
    // Yes with no open request is refused with "!", while no and cancel are refused without it. An
    // answer uses the request up, so a second no is refused. Moving on to berta after copy also
    // drops the open request, so that yes is refused too.
    session({
        {c::yes, {"ungültiger Befehl!"}},
        {c::no, {"ungültiger Befehl"}},
        {c::cancel, {"ungültiger Befehl"}},
        {c::copy, {}},
        {c::no, {"Abgebrochen"}},
        {c::no, {"ungültiger Befehl"}},
        {c::save, {}},
        {c::cancel, {"Abgebrochen"}},
        {c::save, {}},
        {c::yes, {}},
        // The request is used up.
        {c::yes, {"ungültiger Befehl!"}},
        {"thumb+blank+k", {}},
        {"thumb+blank+j", {}},
        {c::next, {"anton"}},
        {c::file_info, {}},
        {c::copy, {}},
        {c::next, {"berta"}},
        {c::yes, {"ungültiger Befehl!"}},
    });
    // Save asks with mode 1 and copy with mode 0. The thumb+blank+k and thumb+blank+j pair give
    // request_copy 0 and then carry_out_copy 0 with the space flag set.
    EXPECT_EQ(send.calls, (V{"request_copy 0", "request_copy 1", "request_copy 1", "carry_out_copy 1", "request_copy 0",
                             "carry_out_copy 0 announced", "file info anton", "request_copy 0"}));

    // A new connection forgets a pending request.
    send.calls.clear();
    session({{c::copy, {}}});
    // This yes belongs to a new session, so it finds no request, and no carry_out_copy is
    // recorded.
    session({{c::yes, {"ungültiger Befehl!"}}});
    EXPECT_EQ(send.calls, (V{"request_copy 0"}));
}

TEST_F(Dispatch, WithoutTheTransferItsCommandsDoNotPretend) {
    start();
    // With no transfer attached, each of its commands is refused, and yes keeps its "!" form.
    browser().set_copy_commands(nullptr);
    session({
        {c::copy, {"ungültiger Befehl"}},
        {c::yes, {"ungültiger Befehl!"}},
        {c::save, {"ungültiger Befehl"}},
        {c::no, {"ungültiger Befehl"}},
        {c::file_info, {"ungültiger Befehl"}},
    });
}

TEST_F(Dispatch, BrailleKeyboardModeTakesEveryKeyButTheEmptyOne) {
    start();
    RecordingKeyboard keyboard;
    browser().set_braille_keyboard(&keyboard);
    // Each callback runs before its key is handled. So "q" is typed as a selection with the mode
    // off, and the version chord after it goes to the keyboard because the mode is back on.
    core->set_braille_input(true);
    session({
        {c::greet, {"kivro als P C -Tastatur eingeschaltet"}},
        {"q", {"Auswahl", "q@1"}, [&] { core->set_braille_input(false); }},
        {c::version, {}, [&] { core->set_braille_input(true); }},
        {"thumb+blank", {}},
        {c::announce, {}},
        {"blank", {}},
    });
    // Only the four keys that arrive while the mode is on are recorded, in order: version,
    // thumb+blank, announce and blank.
    EXPECT_EQ(keyboard.keys, (std::vector<std::pair<int, int>>{{244, 0x10}, {0, 0x11}, {68, 0}, {0, 0x01}}));
    // The typed selection and the last command stay as they were.
    EXPECT_EQ(browser().typed_selection().n, 1);
    EXPECT_EQ(browser().last_command(), 2);
    EXPECT_TRUE(browser().space_flag());

    browser().set_braille_keyboard(nullptr);
    // Braille input is still on, but with no keyboard attached the version chord is refused.
    session({{c::version, {"ungültiger Befehl"}}});
}

TEST_F(Dispatch, ConnectionAndDocumentResetTheCommandState) {
    start();
    session({{c::announce, {"anna@1"}}});
    EXPECT_EQ(browser().last_command(), 5);
    EXPECT_EQ(browser().detail_level(), 1);
    // A document start resets the last command without any key being sent.
    core->on_document_start();
    EXPECT_EQ(browser().last_command(), 1);
    // Each connection starts from 0: the announce is at level 1 again.
    session({{c::announce, {"anna@1"}}});
}

TEST_F(Dispatch, StartFolderThatIsNotThereLeavesTheListsWhereTheyAre) {
    // The lists and the core are built by hand, all starting at c/Daten, so that startup can be
    // run again with each start folder.
    drives = std::make_unique<platform::fs::FsDriveList>(volumes, tree.path("c/Daten"));
    folders = std::make_unique<platform::fs::FsFolderList>(*drives, tree.path("c/Daten"));
    files = std::make_unique<platform::fs::FsFileList>(tree.path("c/Daten"));
    core = std::make_unique<core::KivroCore>(core::PlatformBundle{world.pc_port(), world.pump(), world.clock(), bars,
                                                                  store, *drives, *folders, *files, real_file_system(),
                                                                  nullptr});
    // The three start folders are an empty one, a missing absolute path and a relative path; none
    // of them moves the lists.
    for (const std::string& start_folder : {std::string(), tree.path("weg"), std::string("relativ/weg")}) {
        edit_options(*core, [&](settings::Options& o) { o.startpath = start_folder; });
        // Each startup keeps both the path and the file focus, so every start folder is checked
        // against the same state.
        core->startup();
        EXPECT_EQ(path_line(), "Pfad: " + tree.path("c/Daten")) << start_folder;
        EXPECT_EQ(browser().list_focus(), browser::ListFocus::File);
    }
    // The greet still ends on anna, so the file list is intact after the repeated startups.
    session({{c::greet, {"Bitte P C -Datei auswählen", "anna"}}});
}

}  // namespace
}  // namespace kivro::test
