// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux drive, folder and file lists over temporary folders and a fake
// mount table.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>

#include "platform/fs/file_mask.h"
#include "platform/fs/folder_reader.h"
#include "platform/fs/fs_names.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "temp_tree.h"

namespace kivro::test {
namespace {

using namespace platform::fs;
using Names = std::vector<std::string>;

Names names_of(const platform::FileList& l) {
    Names out;
    for (int i = 0; i < l.count(); ++i) out.push_back(l.item(i));
    return out;
}

TEST(Mounts, OnlyTheVolumesAUserCaresAbout) {
    const std::string table =
        "/dev/sda2 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "/dev/sda3 /home ext4 rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "/dev/sdb1 /media/anna/STICK vfat rw 0 0\n"
        "/dev/sdc1 /media/anna/My\\040Disk ntfs3 rw 0 0\n"
        "/dev/sdd1 /run/media/bob/DISK ext4 rw 0 0\n"
        "nas:/share /mnt/nas nfs4 rw 0 0\n"
        "//srv/public /srv/smb cifs rw 0 0\n"
        "/dev/loop3 /snap/core/16202 squashfs ro 0 0\n"
        "/dev/sda4 /mnt/data ext4 rw 0 0\n"
        "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
        "tmpfs /media/anna/ram tmpfs rw 0 0\n"
        "/dev/sdb1 /media/anna/STICK vfat rw 0 0\n"
        "garbage\n";
    const auto mounts = parse_mount_table(table);
    EXPECT_EQ(user_volumes(mounts, "/home/anna"),
              (Names{"/", "/home", "/media/anna/My Disk", "/media/anna/STICK", "/mnt/nas", "/run/media/bob/DISK",
                     "/srv/smb"}));
    // Home on the root file system, or no home at all: the root is always first.
    EXPECT_EQ(user_volumes(parse_mount_table("/dev/sda2 / ext4 rw 0 0\n"), "/root"), (Names{"/"}));
    EXPECT_EQ(user_volumes({}, ""), (Names{"/"}));
    // A container's overlay root still counts as the root.
    EXPECT_EQ(user_volumes(parse_mount_table("overlay / overlay rw 0 0\n"), "/home/x"), (Names{"/"}));
}

TEST(Mounts, TheRealMountTableHasTheRoot) {
    const auto v = MountTableSource().volumes();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.front(), "/");
}

struct Volumes : ::testing::Test {
    TempTree t;
    FixedVolumeSource source;
    Volumes() {
        t.add({"c/Daten/Briefe/", "d/Musik/", "e/Fotos/"});
        source.list = {t.path("c"), t.path("d"), t.path("e")};
    }
};

TEST_F(Volumes, LettersInOrderAndKeptWhileMounted) {
    FsDriveList drives(source, t.path("d/Musik"));
    EXPECT_EQ(drives.count(), 3);
    EXPECT_EQ(drives.item(0), "c: " + t.path("c"));
    EXPECT_EQ(drives.item(1), "d: " + t.path("d"));
    EXPECT_EQ(drives.item(2), "e: " + t.path("e"));
    EXPECT_EQ(drives.index(), 1);  // the drive holding the current folder

    // The middle one goes, a new one comes: it takes the free letter, the
    // others keep theirs.
    t.add("g/");
    source.list = {t.path("c"), t.path("e"), t.path("g")};
    drives.refresh();
    EXPECT_EQ(drives.item(0), "c: " + t.path("c"));
    EXPECT_EQ(drives.item(1), "d: " + t.path("g"));
    EXPECT_EQ(drives.item(2), "e: " + t.path("e"));
    EXPECT_EQ(drives.index(), 0);  // the current drive went away

    FixedVolumeSource real({"/", t.path("c")});
    FsDriveList with_root(real);
    EXPECT_EQ(with_root.item(0), "c: /");
    EXPECT_EQ(with_root.item(1), "d: " + t.path("c"));
    EXPECT_EQ(with_root.root_of(t.path("c/Daten")), t.path("c"));
    EXPECT_EQ(with_root.root_of("/usr/lib"), "/");
}

TEST_F(Volumes, DriveByLetterOrPathAndNotReady) {
    FsDriveList drives(source, t.path("c"));
    int changes = 0;
    drives.set_observer([&] { ++changes; });
    EXPECT_TRUE(drives.set_drive("e:"));
    EXPECT_EQ(drives.drive(), "e: " + t.path("e"));
    EXPECT_TRUE(drives.set_drive("D: whatever"));
    EXPECT_EQ(drives.index(), 1);
    EXPECT_TRUE(drives.set_drive(t.path("c/Daten")));
    EXPECT_EQ(drives.index(), 0);
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(drives.set_drive("x:"));
    EXPECT_FALSE(drives.set_drive("relative/path"));
    // Unmounted (the list not yet read again), or its folder gone.
    source.list = {t.path("c"), t.path("d")};
    EXPECT_FALSE(drives.set_drive("e:"));
    EXPECT_EQ(drives.current_folder_of("e:"), "");
    t.remove("d");
    EXPECT_FALSE(drives.set_drive("d:"));
    EXPECT_EQ(drives.index(), 0);
}

TEST_F(Volumes, EachDriveRemembersItsFolder) {
    FsDriveList drives(source, t.path("c"));
    EXPECT_EQ(drives.current_folder_of("d:"), t.path("d"));
    drives.remember_folder(t.path("c/Daten/Briefe"));
    drives.remember_folder(t.path("d/Musik/"));
    EXPECT_EQ(drives.current_folder_of("c:"), t.path("c/Daten/Briefe"));
    EXPECT_EQ(drives.current_folder_of("d: x"), t.path("d/Musik"));
    EXPECT_EQ(drives.current_folder_of(t.path("c/anything")), t.path("c/Daten/Briefe"));
    // A remembered folder that vanished gives the nearest folder above it.
    t.remove("c/Daten/Briefe");
    EXPECT_EQ(drives.current_folder_of("c:"), t.path("c/Daten"));
    // Kept across a new look at the volumes.
    drives.refresh();
    EXPECT_EQ(drives.current_folder_of("d:"), t.path("d/Musik"));
}

TEST_F(Volumes, FolderListReachesUpToTheVolumeRoot) {
    t.add({"c/Daten/Briefe/alt/", "c/Daten/Briefe/Zeta/", "c/Daten/Briefe/anna/", "c/Daten/Briefe/.versteckt/",
           "c/Daten/Briefe/Brief.kvr"});
    FsDriveList drives(source, t.path("c"));
    FsFolderList folders(drives, t.path("c/Daten/Briefe"));
    EXPECT_EQ(folders.path(), t.path("c/Daten/Briefe"));
    EXPECT_EQ(folders.count(), 3);
    EXPECT_EQ(folders.item(0), t.path("c/Daten/Briefe/alt"));
    EXPECT_EQ(folders.item(1), t.path("c/Daten/Briefe/anna"));
    EXPECT_EQ(folders.item(2), t.path("c/Daten/Briefe/Zeta"));
    EXPECT_EQ(folders.item(3), "");
    EXPECT_EQ(folders.item(-1), t.path("c/Daten/Briefe"));
    EXPECT_EQ(folders.item(-2), t.path("c/Daten"));
    EXPECT_EQ(folders.item(-3), t.path("c"));
    EXPECT_EQ(folders.item(-4), "");
    EXPECT_EQ(folders.index(), -1);

    folders.set_index(2);
    EXPECT_EQ(folders.index(), 2);
    folders.set_index(3);   // past the end: ignored
    folders.set_index(-4);  // above the root: ignored
    EXPECT_EQ(folders.index(), 2);
    folders.set_index(-3);
    EXPECT_EQ(folders.index(), -3);

    // A volume's top folder is a root: nothing above it.
    ASSERT_TRUE(folders.set_path(t.path("d")));
    EXPECT_EQ(folders.item(-1), t.path("d"));
    EXPECT_EQ(folders.item(-2), "");
    EXPECT_EQ(folders.index(), -1);

    // A drive text opens that drive's current folder.
    drives.remember_folder(t.path("c/Daten"));
    ASSERT_TRUE(folders.set_path("c:"));
    EXPECT_EQ(folders.path(), t.path("c/Daten"));
    // A folder that is not there changes nothing.
    EXPECT_FALSE(folders.set_path(t.path("c/nichtda")));
    EXPECT_FALSE(folders.set_path("x:"));
    EXPECT_EQ(folders.path(), t.path("c/Daten"));
}

TEST_F(Volumes, FolderRefreshFollowsTheCurrentSubfolder) {
    t.add({"c/a/", "c/b/", "c/c/"});
    FsDriveList drives(source, t.path("c"));
    FsFolderList folders(drives, t.path("c"));
    folders.set_index(2);  // c
    t.add("c/B2/");        // before "c"
    folders.refresh();
    EXPECT_EQ(folders.item(folders.index()), t.path("c/c"));
    t.remove("c/c");
    folders.refresh();
    EXPECT_EQ(folders.index(), folders.count() - 1);
    // The open folder vanished: nothing is listed, nothing breaks.
    t.remove("c");
    folders.refresh();
    EXPECT_EQ(folders.count(), 0);
}

struct Files : ::testing::Test {
    TempTree t;
    Files() {
        t.add({"Carl", "Bruno.TXT", "anton.kvr", "Anna.KVR", "Berta.kvi", ".hidden.kvr", "Ordner.kvr/", "aussen.kvr"});
        std::filesystem::create_directories(t.path("innen"));
        for (const char* n : {"Carl", "Bruno.TXT", "anton.kvr", "Anna.KVR", "Berta.kvi", ".hidden.kvr"})
            std::filesystem::rename(t.path(n), t.path(std::string("innen/") + n));
        std::filesystem::rename(t.path("Ordner.kvr"), t.path("innen/Ordner.kvr"));
    }
};

TEST_F(Files, SortedWithoutRegardToCaseHiddenAndFoldersLeftOut) {
    FsFileList files(t.path("innen"));
    EXPECT_EQ(files.pattern(), "*.*");
    EXPECT_EQ(names_of(files), (Names{"Anna.KVR", "anton.kvr", "Berta.kvi", "Bruno.TXT", "Carl"}));
    EXPECT_EQ(files.index(), 0);
    EXPECT_EQ(files.item(5), "");
    EXPECT_EQ(files.item(-1), "");
}

TEST_F(Files, Masks) {
    FsFileList files(t.path("innen"));
    struct Case {
        const char* mask;
        Names want;
    };
    const std::vector<Case> cases{
        {"*.kvr", {"Anna.KVR", "anton.kvr"}},
        {"*.KVR", {"Anna.KVR", "anton.kvr"}},
        {"*.*", {"Anna.KVR", "anton.kvr", "Berta.kvi", "Bruno.TXT", "Carl"}},
        {"*", {"Anna.KVR", "anton.kvr", "Berta.kvi", "Bruno.TXT", "Carl"}},
        {"carl.*", {"Carl"}},
        {"b*", {"Berta.kvi", "Bruno.TXT"}},
        {"?nna.kvr", {"Anna.KVR"}},
        {"*.kv?", {"Anna.KVR", "anton.kvr", "Berta.kvi"}},
        {"*.txt;*.kvi", {"Berta.kvi", "Bruno.TXT"}},
        {"x*", {}},
        {"aussen.kvr", {}},
        {".hidden.kvr", {}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(files.set_pattern(c.mask)) << c.mask;
        EXPECT_EQ(names_of(files), c.want) << c.mask;
        EXPECT_EQ(files.index(), c.want.empty() ? -1 : 0) << c.mask;
        EXPECT_EQ(files.pattern(), c.mask);
    }
}

TEST_F(Files, AMaskNeverReachesOutsideTheOpenFolder) {
    FsFileList files(t.path("innen"));
    ASSERT_TRUE(files.set_pattern("*.kvr"));
    for (const char* bad : {"", " ", "../aussen.kvr", "../*", "..", "/etc/*", "innen/*", "*\\*", "a;", "*.kvr\t"}) {
        EXPECT_FALSE(files.set_pattern(bad)) << bad;
        EXPECT_EQ(files.pattern(), "*.kvr");
        EXPECT_EQ(names_of(files), (Names{"Anna.KVR", "anton.kvr"}));
    }
    EXPECT_FALSE(FileMask::parse(std::string("a\0b", 3)));
}

TEST_F(Files, MarksCaretAndRefresh) {
    FsFileList files(t.path("innen"));
    int changes = 0;
    files.set_observer([&] { ++changes; });
    const auto gen = files.generation();
    files.set_selected(1, true);
    files.set_selected(3, true);
    files.set_index(3);  // Bruno.TXT
    EXPECT_TRUE(files.selected(1));
    EXPECT_FALSE(files.selected(0));
    EXPECT_FALSE(files.selected(99));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(files.generation(), gen);  // marks and caret are no new content

    // A file arrives before the caret and a marked one goes: the marks and the
    // caret stay with their names.
    t.add("innen/Adam.kvr");
    t.remove("innen/anton.kvr");
    files.refresh();
    EXPECT_GT(files.generation(), gen);
    EXPECT_EQ(names_of(files), (Names{"Adam.kvr", "Anna.KVR", "Berta.kvi", "Bruno.TXT", "Carl"}));
    EXPECT_EQ(files.item(files.index()), "Bruno.TXT");
    for (int i = 0; i < files.count(); ++i) EXPECT_EQ(files.selected(i), files.item(i) == "Bruno.TXT") << i;

    // The caret's file goes: the caret keeps its place.
    t.remove("innen/Bruno.TXT");
    files.refresh();
    EXPECT_EQ(files.index(), 3);
    EXPECT_EQ(files.item(3), "Carl");

    // Filled anew: no marks, caret on the first entry; caret moves stay inside.
    files.set_selected(0, true);
    ASSERT_TRUE(files.set_path(t.path("innen")));
    EXPECT_FALSE(files.selected(0));
    EXPECT_EQ(files.index(), 0);
    files.set_index(-5);
    EXPECT_EQ(files.index(), 0);
    files.set_index(100);
    EXPECT_EQ(files.index(), files.count() - 1);
}

// Names that differ only in case stand side by side; a refresh under a mask
// finds each marked name and the caret's among them again.
TEST(FileRefresh, KeepsMarksAndCaretAmongNamesDifferingInCase) {
    TempTree t;
    t.add({"f/anna.kvr", "f/Anna.kvr", "f/ANNA.KVR", "f/berta.kvr", "f/Berta.kvr", "f/carl.txt", "f/Dora.kvr"});
    FsFileList files(t.path("f"));
    ASSERT_TRUE(files.set_pattern("*.kvr"));
    ASSERT_EQ(names_of(files), (Names{"ANNA.KVR", "Anna.kvr", "anna.kvr", "Berta.kvr", "berta.kvr", "Dora.kvr"}));
    for (const int i : {0, 2, 4, 5}) files.set_selected(i, true);
    files.set_index(2);  // anna.kvr

    t.remove("f/ANNA.KVR");  // marked, gone
    t.add({"f/aNNa.kvr", "f/bERTA.kvr", "f/Carl.kvr"});
    files.refresh();
    EXPECT_EQ(names_of(files),
              (Names{"Anna.kvr", "aNNa.kvr", "anna.kvr", "Berta.kvr", "bERTA.kvr", "berta.kvr", "Carl.kvr", "Dora.kvr"}));
    EXPECT_EQ(files.item(files.index()), "anna.kvr");
    Names marked;
    for (int i = 0; i < files.count(); ++i)
        if (files.selected(i)) marked.push_back(files.item(i));
    EXPECT_EQ(marked, (Names{"anna.kvr", "berta.kvr", "Dora.kvr"}));
}

TEST_F(Files, FolderThatIsNotThere) {
    FsFileList files(t.path("innen"));
    EXPECT_FALSE(files.set_path(t.path("weg")));
    EXPECT_EQ(files.path(), t.path("innen"));
    EXPECT_EQ(files.count(), 5);
    t.remove("innen");
    files.refresh();
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(files.index(), -1);
    EXPECT_TRUE(files.set_pattern("*.kvr"));
    EXPECT_EQ(files.count(), 0);
}

TEST(Names, UmlautsAndStrayBytesInOrderAndMasks) {
    TempTree t;
    t.add({"f/Übung", "f/übel", "f/Zebra", "f/apfel", "f/\xFFkaputt", "f/Ärger.kvr"});
    FsFileList files(t.path("f"));
    // Without regard to case also for umlauts; umlauts after z; a byte that is
    // not UTF-8 after everything.
    EXPECT_EQ(names_of(files), (Names{"apfel", "Zebra", "Ärger.kvr", "übel", "Übung", "\xFFkaputt"}));
    struct Case {
        const char* mask;
        Names want;
    };
    for (const Case& c : std::vector<Case>{{"ü*", {"übel", "Übung"}},
                                           {"?bung", {"Übung"}},
                                           {"*RGER.*", {"Ärger.kvr"}},
                                           {"?kaputt", {"\xFFkaputt"}}}) {
        ASSERT_TRUE(files.set_pattern(c.mask)) << c.mask;
        EXPECT_EQ(names_of(files), c.want) << c.mask;
    }
    EXPECT_EQ(fold_name("ÄÖÜ Straße"), "äöü straße");
}

// The list order against a plain sort, over names made to share beginnings
// of every length and to differ only in case.
TEST(Names, ListOrderOfManyNamesWithSharedBeginnings) {
    TempTree t;
    t.add("f/");
    std::mt19937 rng(7);
    const std::vector<std::string> stems{"", "a", "Brief", "brief_", "BRIEF_0000", "brief_00000000", "x.y"};
    Names made;
    for (int i = 0; i < 1500; ++i) {
        std::string n = stems[rng() % stems.size()];
        const int extra = static_cast<int>(rng() % 12);
        for (int k = 0; k < extra; ++k) n.push_back("aAbB09_.zZ"[rng() % 10]);
        if (n.empty() || n.front() == '.') n.insert(n.begin(), 'q');
        if (std::find(made.begin(), made.end(), n) != made.end()) continue;
        made.push_back(n);
        t.add("f/" + n);
    }
    std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
        const auto ka = fold_name(a), kb = fold_name(b);
        return ka != kb ? ka < kb : a < b;
    });
    FsFileList files(t.path("f"));
    EXPECT_EQ(names_of(files), made);
}

// A folder read moments ago serves again only while it is unchanged and its
// last change lay well before the read.
TEST(Reader, ReusesASettledReadOnlyWhileTheFolderIsUnchanged) {
    TempTree t;
    t.add(std::vector<std::string>{"f/a", "f/b/"});
    FolderReader reader;
    auto first = reader.read(t.path("f"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->files.size(), 1u);
    EXPECT_EQ(first->folders.size(), 1u);
    // Changed just now: read again each time.
    EXPECT_NE(reader.read(t.path("f")), first);

    // Make the folder look untouched for an hour.
    auto settle = [&] {
        const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, t.path("f").c_str(), old, 0), 0);
    };
    settle();
    auto settled = reader.read(t.path("f"));
    EXPECT_EQ(reader.read(t.path("f")), settled);
    EXPECT_NE(reader.read(t.path("f"), true), settled);  // read again when asked

    t.add("f/c");
    auto changed = reader.read(t.path("f"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->files.size(), 2u);

    // The file list sees a new file arrive after a settled read.
    settle();
    FsFileList files(t.path("f"), reader);
    EXPECT_EQ(files.count(), 2);
    t.add("f/d");
    ASSERT_TRUE(files.set_pattern("*"));
    EXPECT_EQ(files.count(), 3);
    EXPECT_FALSE(reader.read(t.path("nicht-da")));
}

// A read that a list still holds never changes, however many reads follow
// (the memory of reads no list holds any more is used again).
TEST(Reader, AReadStaysAsItWasWhileItIsHeld) {
    TempTree t;
    t.add(std::vector<std::string>{"f/Anna", "f/berta", "f/sub/", "g/x"});
    FolderReader reader;
    auto held = reader.read(t.path("f"));
    ASSERT_TRUE(held);
    auto names = [](const FolderSnapshot& s, const std::vector<FolderSnapshot::Entry>& v) {
        Names out;
        for (const auto& e : v) out.push_back(std::string(s.name(e)) + "|" + std::string(s.key(e)));
        return out;
    };
    const Names files = names(*held, held->files), folders = names(*held, held->folders);
    EXPECT_EQ(files, (Names{"Anna|anna", "berta|berta"}));
    for (int i = 0; i < 6; ++i) {
        t.add("f/neu" + std::to_string(i));
        auto other = reader.read(t.path(i % 2 ? "f" : "g"), true);  // dropped at once
        ASSERT_TRUE(other);
        ASSERT_TRUE(reader.read(t.path("f"), true));
    }
    EXPECT_EQ(names(*held, held->files), files);
    EXPECT_EQ(names(*held, held->folders), folders);
    EXPECT_EQ(reader.read(t.path("f"))->files.size(), 8u);
}

}  // namespace
}  // namespace kivro::test
