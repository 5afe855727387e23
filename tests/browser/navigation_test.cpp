// SPDX-License-Identifier: GPL-3.0-or-later
// Moving through the parent entry, the subfolders, the files and the drives,
// and what the device hears on the way.
#include "browser_fixture.h"

namespace kivro::test {
namespace {

using V = std::vector<std::string>;
namespace c = chord;

struct Navigation : BrowserFixture {};

TEST_F(Navigation, StartsOnTheFirstFile) {
    start();
    EXPECT_EQ(browser().list_focus(), browser::ListFocus::File);
    EXPECT_EQ(files->index(), 0);
    EXPECT_EQ(folders->index(), 1);  // the last subfolder
    EXPECT_EQ(path_line(), "Pfad: " + tree.path("c/Daten"));
    EXPECT_EQ(view.box, "");
    session({{c::greet, {"Bitte P C -Datei auswählen", "anna"}}});
    EXPECT_EQ(view.focus, browser::ListFocus::File);
    EXPECT_EQ(selection_line(), "Auswahl: (d) Anna");
}

TEST_F(Navigation, LetterGroupsOverAnnaAntonBertaBrunoCarl) {
    session({
        {c::next_group, {"anton"}},
        {c::next_group, {"berta"}},
        {c::next_group, {"carl"}},
        {c::previous_group, {"berta"}},
        {c::next, {"bruno"}},
        {c::previous_group, {"berta"}},
        {c::previous_group, {"anton"}},
        {c::previous_group, {"anna"}},
        // Above the first file: the last subfolder.
        {c::previous_group, {"Verzeichnis", "briefe"}},
    });
}

TEST_F(Navigation, EndsOfTheColumn) {
    session({
        {c::page_down, {"carl"}},
        {c::next, {"keine weitere Datei", "carl"}},
        {c::next_group, {"keine weitere Datei", "carl"}},
        {c::page_up, {"anna"}},
        // A page up from the first file goes to the first subfolder.
        {c::page_up, {"Verzeichnis", "alt"}},
        {c::previous, {"übergeordnetes Verzeichnis", "c"}},
        // Up from the parent entry: it stays and is announced again.
        {c::previous, {"übergeordnetes Verzeichnis", "c"}},
        {c::previous_group, {"übergeordnetes Verzeichnis", "c"}},
        {c::next, {"Verzeichnis", "alt"}},
        {c::next, {"Verzeichnis", "briefe"}},
        // Past the last subfolder: the file list's own current entry.
        {c::next, {"anna"}},
        {c::previous, {"Verzeichnis", "briefe"}},
        // A page down from a subfolder goes to the files.
        {c::page_down, {"anna"}},
        {c::previous, {"Verzeichnis", "briefe"}},
        {c::previous_group, {"Verzeichnis", "alt"}},
        {c::next_group, {"Verzeichnis", "briefe"}},
        {c::next_group, {"anna"}},
    });
    EXPECT_EQ(view.focus, browser::ListFocus::File);
}

TEST_F(Navigation, FromTheParentEntryTheNextStepIsTheFirstSubfolder) {
    session({
        {c::page_up, {"Verzeichnis", "alt"}},
        {c::previous, {"übergeordnetes Verzeichnis", "c"}},
        {c::page_down, {"Verzeichnis", "alt"}},
        {c::previous, {"übergeordnetes Verzeichnis", "c"}},
        {c::next_group, {"Verzeichnis", "alt"}},
    });
    EXPECT_EQ(view.focus, browser::ListFocus::Folder);
}

TEST_F(Navigation, EmptyFolderRootAndDrives) {
    start("c/Daten/Alt");
    EXPECT_EQ(browser().list_focus(), browser::ListFocus::Folder);
    EXPECT_EQ(folders->index(), -2);
    session({
        {c::greet, {"Bitte P C -Datei auswählen", "übergeordnetes Verzeichnis", "daten"}},
        // No subfolders and no files below the parent entry.
        {c::next, {"keine weitere Datei", "übergeordnetes Verzeichnis", "daten"}},
        {c::page_down, {"keine weitere Datei", "übergeordnetes Verzeichnis", "daten"}},
        // The parent entry opens the folder above; the device stands on its parent entry.
        {c::enter, {"übergeordnetes Verzeichnis", "c"}},
        // The top folder of a volume is a root: its top entry leads to the other drives.
        {c::enter, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}},
        {c::previous, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}},
        {c::next, {"Verzeichnis", "briefe"}},
        {c::previous, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}},
        {c::enter, {"Laufwerk", "c@1"}},
        {c::previous, {"kein weiteres Laufwerk vorhanden", "Laufwerk", "c@1"}},
        {c::next, {"Laufwerk", "d@1"}},
        {c::next, {"kein weiteres Laufwerk vorhanden", "Laufwerk", "d@1"}},
        {c::page_down, {"kein weiteres Laufwerk vorhanden", "Laufwerk", "d@1"}},
        {c::previous_group, {"Laufwerk", "c@1"}},
        {c::next_group, {"Laufwerk", "d@1"}},
        {c::announce, {"Laufwerk", "d@1"}},
        {c::announce, {"Laufwerk", "d@2"}},
        {c::announce, {"Laufwerk", "d@1"}},
        {c::toggle_mark, {"Verzeichnis kann nicht markiert werden"}},
        {c::file_info, {"ungültiger Befehl"}},
        // Opening a drive opens its current folder, standing on its top entry.
        {c::enter, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}},
        {c::next, {"Verzeichnis", "musik"}},
        {c::next, {"lied", ".@1", "kvr"}},
    });
    EXPECT_EQ(path_line(), "Pfad: " + tree.path("d"));
    EXPECT_EQ(selection_line(), "Auswahl: (d) lied.kvr");
    EXPECT_EQ(drives->index(), 1);
}

TEST_F(Navigation, OpeningASubfolder) {
    session({
        {c::enter, {"kein Verzeichnis ausgewählt"}},
        {c::previous, {"Verzeichnis", "briefe"}},
        {c::enter, {"übergeordnetes Verzeichnis", "daten"}},
    });
    EXPECT_EQ(path_line(), "Pfad: " + tree.path("c/Daten/Briefe"));
    EXPECT_EQ(selection_line(), "Auswahl: (ü) Daten");
    EXPECT_EQ(folders->path(), tree.path("c/Daten/Briefe"));
    EXPECT_EQ(files->path(), tree.path("c/Daten/Briefe"));
    // The drive keeps the folder as its current one.
    EXPECT_EQ(drives->current_folder_of("c:"), tree.path("c/Daten/Briefe"));
}

TEST_F(Navigation, EnterKeyInTheFolderListOpensTheEntry) {
    start();
    folders->set_index(0);  // Alt, chosen with the mouse
    browser().folder_key_press('x');
    EXPECT_EQ(folders->path(), tree.path("c/Daten"));
    browser().folder_key_press(13);
    EXPECT_EQ(folders->path(), tree.path("c/Daten/Alt"));
    EXPECT_EQ(files->path(), tree.path("c/Daten/Alt"));
    EXPECT_EQ(folders->index(), -2);
    EXPECT_EQ(path_line(), "Pfad: " + tree.path("c/Daten/Alt"));
}

TEST_F(Navigation, FolderOrDriveThatVanishedIsReportedAndTheBrowserGoesOn) {
    session({
        {c::previous, {"Verzeichnis", "briefe"}},
        // The subfolder is deleted on the PC before the device opens it.
        {c::enter,
         {"Verzeichnis nicht gefunden", "anna"},
         [&] { tree.remove("c/Daten/Briefe"); }},
        {c::previous, {"Verzeichnis", "alt"}},
        // Now the open folder itself goes: the nearest folder above it opens.
        {c::enter, {"Verzeichnis nicht gefunden", "Verzeichnis", "briefe"}, [&] { tree.remove("c/Daten"); }},
        {c::previous, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}},
        {c::enter, {"Laufwerk", "c@1"}},
        {c::next, {"Laufwerk", "d@1"}},
        {c::enter, {"Laufwerk nicht bereit"}, [&] { tree.remove("d"); }},
        {c::enter, {"übergeordnetes Verzeichnis", "andere", "laufwerke"}, [&] { tree.add("d/"); }},
    });
    EXPECT_EQ(folders->path(), tree.path("d"));
}

}  // namespace
}  // namespace kivro::test
