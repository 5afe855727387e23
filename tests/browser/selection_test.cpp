// SPDX-License-Identifier: GPL-3.0-or-later
// Marks, the typed selection (masks and drive letters) and its editing.
#include "browser_fixture.h"

namespace kivro::test {
namespace {

using V = std::vector<std::string>;
namespace c = chord;

struct Selection : BrowserFixture {};

// Moving onto a marked file adds "ist markiert". Mark all speaks the count and marks every file,
// including anna after its mark was lifted. Toggling on a folder is refused and changes no file.
TEST_F(Selection, MarkingFilesOneByOneAndAll) {
    session({
        {c::toggle_mark, {"markiert"}},
        {c::next, {"anton"}},
        {c::toggle_mark, {"markiert"}},
        {c::next, {"berta"}},
        {c::previous, {"anton", "ist markiert"}},
        {c::previous, {"anna", "ist markiert"}},
        {c::toggle_mark, {"Markierung aufgehoben"}},
        {c::announce, {"anna@1"}},
        {c::mark_all, {"#5", "Dateien", "markiert"}},
        {c::next_group, {"anton", "ist markiert"}},
        {c::previous, {"anna", "ist markiert"}},
        {c::previous, {"Verzeichnis", "briefe"}},
        {c::toggle_mark, {"Verzeichnis kann nicht markiert werden"}},
    });
    // The "(v)" prefix shows that the selection ended on a subfolder.
    EXPECT_EQ(selection_line(), "Auswahl: (v) Briefe");
    for (int i = 0; i < files->count(); ++i) EXPECT_TRUE(files->selected(i)) << i;
}

TEST_F(Selection, TypedMaskNarrowsTheFilesAndClearsTheMarks) {
    start("c/Briefe");
    session({
        {c::toggle_mark, {"markiert"}},
        {"char:*", {"Auswahl", "*@1"}},
        {"char:.", {".@1"}},
        {"k", {"k@1"}},
        {"v", {"v@1"}},
        {"r", {"r@1"}},
        {c::enter, {"#2", "Dateien", "gefunden", "antwort", ".@1", "kvr"}},
        {c::next, {"notiz", ".@1", "kvr"}},
        {c::next, {"keine weitere Datei", "notiz", ".@1", "kvr"}},
    });
    // Applying the mask stores it, clears the earlier mark on the first file and empties the typed
    // box.
    EXPECT_EQ(files->pattern(), "*.kvr");
    EXPECT_FALSE(files->selected(0));
    EXPECT_EQ(view.box, "");
    EXPECT_EQ(view.focus, browser::ListFocus::File);

    // A mask that matches nothing: the device stands in the folder list.
    session({
        {"x", {"Auswahl", "x@1"}},
        {c::enter, {"keine datei", "gefunden", "übergeordnetes Verzeichnis", "c"}},
        // Opening a folder brings back the mask "*.*".
        {c::enter, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}},
    });
    EXPECT_EQ(files->pattern(), "*.*");
}

TEST_F(Selection, InvalidMasksAreRefused) {
    start("c/Briefe");
    // A lone dot 3 (the dot) moves while nothing is typed, so a mask cannot
    // begin with a dot.
    const std::vector<std::vector<std::string>> masks{{"char:*", "char:.", "char:.", "char:/", "char:*"},
                                                      {"char:/", "char:*"},
                                                      {"char:*", "char:\\", "char:*"}};
    for (const auto& mask : masks) {
        std::vector<Key> keys;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            // substr(5) strips the five-character "char:" prefix, leaving the typed sign that the
            // device echoes.
            const std::string ch = mask[i].substr(5);
            // Only the first key opens with "Auswahl"; later keys just echo their sign.
            keys.push_back({mask[i], i == 0 ? V{"Auswahl", ch + "@1"} : V{ch + "@1"}});
        }
        keys.push_back({c::enter, {"ungültige Auswahl", "antwort", ".@1", "kvr"}});
        session(keys);
        // A refused mask keeps "*.*" and all four files of c/Briefe, and still empties the box.
        EXPECT_EQ(files->pattern(), "*.*");
        EXPECT_EQ(files->count(), 4);
        EXPECT_EQ(view.box, "");
    }
}

TEST_F(Selection, TypingAndDeleting) {
    session({
        {c::erase, {"Zeilenbeginn"}},
        {"a", {"Auswahl", "a@1"}},
        // Once something is typed, dots 6, 3 and 3 6 type too.
        {"dot6", {"'@1"}},
        {"B", {"B@1"}},
        {c::erase, {"B@1", "gelöscht"}},
        {c::erase, {"'@1", "gelöscht"}},
        {"blank", {" @1"}},
        {c::erase, {" @1", "gelöscht"}},
        {c::erase, {"a@1", "gelöscht"}},
        {c::erase, {"Zeilenbeginn"}},
        {"z", {"Auswahl", "z@1"}},
        // Any other command empties the typed selection.
        {c::status, {"Empfangen vom P C, Verbindung ist aktiv.", "Abbrechen mit dem Abbruchbefehl möglich."}},
        {c::erase, {"Zeilenbeginn"}},
    });
    EXPECT_EQ(view.box, "");
}

TEST_F(Selection, TheTypedSelectionHoldsNinetyNineCharacters) {
    std::vector<Key> keys;
    keys.push_back({"x", {"Auswahl", "x@1"}});
    // Together with the first key this types 98 x's, so the y is the 99th character.
    for (int i = 2; i <= 98; ++i) keys.push_back({"x", {"x@1"}});
    keys.push_back({"y", {"y@1"}});
    // The 100th is not kept: the 99th is spoken again.
    keys.push_back({"z", {"y@1"}});
    session(keys);
    EXPECT_EQ(browser().typed_selection().n, 99);
    EXPECT_EQ(view.box, std::string(98, 'x') + "y");
}

// Each drive remembers its last folder. After d/Musik is opened, the D: typed later returns there,
// with upper case and the trailing "x" ignored. It finds no files, so focus falls to the parent
// entry.
TEST_F(Selection, DriveLetterGoesToThatVolumesCurrentFolder) {
    session({
        {"d", {"Auswahl", "d@1"}},
        {"char::", {":@1"}},
        {c::enter, {"eine datei", "gefunden", "lied", ".@1", "kvr"}},
        {c::previous, {"Verzeichnis", "musik"}},
        {c::enter, {"übergeordnetes Verzeichnis", "d"}},
        // Back to c: where the device left it.
        {"c", {"Auswahl", "c@1"}},
        {"char::", {":@1"}},
        {c::enter, {"#5", "Dateien", "gefunden", "anna"}},
        // Upper case, and anything after the colon, make no difference.
        {"D", {"Auswahl", "D@1"}},
        {"char::", {":@1"}},
        {"x", {"x@1"}},
        {c::enter, {"keine datei", "gefunden", "übergeordnetes Verzeichnis", "d"}},
    });
    EXPECT_EQ(path_line(), "Pfad: " + tree.path("d/Musik"));
    // The drive list and the browser's own drive index agree on d.
    EXPECT_EQ(drives->index(), 1);
    EXPECT_EQ(browser().drive_index(), 1);
    // The failed lookup leaves the mask at "*.*".
    EXPECT_EQ(files->pattern(), "*.*");
}

TEST_F(Selection, DriveLetterOfNoReadyDrive) {
    // A letter with no ready volume is refused and the device stays on anna. The callback removes
    // d from the volumes before "d" is typed, so "d:" is refused too.
    session({
        {"x", {"Auswahl", "x@1"}},
        {"char::", {":@1"}},
        {c::enter, {"ungültige Auswahl", "anna"}},
        // The stick is pulled out.
        {"d", {"Auswahl", "d@1"}, [&] { volumes.list = {tree.path("c")}; }},
        {"char::", {":@1"}},
        {c::enter, {"ungültige Auswahl", "anna"}},
    });
    EXPECT_EQ(path_line(), "Pfad: " + tree.path("c/Daten"));
    // The refused d: leaves only c in the drive list.
    EXPECT_EQ(drives->count(), 1);
}

TEST_F(Selection, AMaskWithAPathOpensNothingElsewhere) {
    tree.add("c/Geheim.kvr");
    start("c/Briefe");
    session({
        {"char:*", {"Auswahl", "*@1"}},
        {"char:/", {"/@1"}},
        {"char:.", {".@1"}},
        {"char:.", {".@1"}},
        {"char:/", {"/@1"}},
        {"G", {"G@1"}},
        {"char:*", {"*@1"}},
        {c::enter, {"ungültige Auswahl", "antwort", ".@1", "kvr"}},
    });
    for (int i = 0; i < files->count(); ++i) EXPECT_NE(files->item(i), "Geheim.kvr");
    EXPECT_EQ(files->path(), tree.path("c/Briefe"));
}

}  // namespace
}  // namespace kivro::test
