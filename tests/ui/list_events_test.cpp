// SPDX-License-Identifier: GPL-3.0-or-later
// What the PC user does in the window's three lists reaches the browser as the
// lists' events: a drive chosen opens that drive's folder, a folder opened by
// double-click becomes the file list's folder, Enter in the folder list opens
// its entry as the device's enter does, clicks place the current entry and the
// caret, Ctrl+click and Space mark files. The program's own changes of the
// lists never count as the user's, and the user's actions wait while a device
// command runs. Real file-system lists over a temporary tree; real mouse and
// key events on Qt's offscreen platform.
#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/kivro_core.h"

#include "temp_tree.h"
#include "platform/fs/fs_drive_list.h"
#include "platform/fs/fs_file_list.h"
#include "platform/fs/fs_folder_list.h"
#include "platform/fs/mounts.h"
#include "recording_platform.h"
#include "real_file_system.h"
#include "sim/fake_world.h"
#include "ui/main_window.h"

namespace kivro::test {
namespace {

struct ListEventsTest : ::testing::Test {
    TempTree t;
    platform::fs::FixedVolumeSource volumes;
    std::unique_ptr<platform::fs::FsDriveList> drives;
    std::unique_ptr<platform::fs::FsFolderList> folders;
    std::unique_ptr<platform::fs::FsFileList> files;
    sim::FakeWorld world;
    MemorySettingsStore store;
    ui::MainWindow window;
    std::unique_ptr<core::KivroCore> core;

    ListEventsTest() {
        // Three volumes as drives c, d and e; the start folder c/Texte.
        t.add({"c/Texte/Briefe/alt.txt", "c/Texte/Rezepte/", "c/Texte/a.kvr", "c/Texte/b.kvr", "c/Texte/c.txt",
               "c/Texte/d.kvr", "d/Musik/lied.kvr", "d/noten.kvr", "e/"});
        volumes.list = {t.path("c"), t.path("d"), t.path("e")};
        drives = std::make_unique<platform::fs::FsDriveList>(volumes, t.path("c/Texte"));
        folders = std::make_unique<platform::fs::FsFolderList>(*drives, t.path("c/Texte"));
        files = std::make_unique<platform::fs::FsFileList>(t.path("c/Texte"));
        core = std::make_unique<core::KivroCore>(core::PlatformBundle{world.pc_port(), world.pump(), world.clock(),
                                                                      window.session_events(), store, *drives, *folders,
                                                                      *files, real_file_system()});
        window.attach(*core, [](int) { return platform::PortOpen::Ok; });
        core->browser().startup(t.path("c/Texte"));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~ListEventsTest() override { window.hide(); }

    QComboBox& drive_view() { return *window.findChild<QComboBox*>("AuswahlLaufwerk"); }
    ui::FolderListView& folder_view() { return *window.findChild<ui::FolderListView*>("AuswahlOrdner"); }
    ui::FileListView& file_view() { return *window.findChild<ui::FileListView*>("AuswahlDatei"); }
    std::string path_line() { return window.qt_status_bars().panel_text(faces::Bar::Upper, 1).toStdString(); }
    // Runs `what` inside a key command of the device (braille keyboard mode:
    // the command hands its key to the keyboard and does nothing else).
    void during_a_device_command(std::function<void()> what) {
        struct Keyboard : keyboard::BrailleKeyboard {
            std::function<void()> what;
            void type_braille_key(std::uint8_t, std::uint8_t) override { what(); }
        } keyboard;
        keyboard.what = std::move(what);
        core->browser().set_braille_keyboard(&keyboard);
        core->set_braille_input(true);
        core->dispatch_command(browser::KeyCommand{16, 0, 0});  // dot 1
        core->browser().set_braille_keyboard(nullptr);
        core->set_braille_input(false);
    }

    // Mouse on the row of a folder-list index.
    QPoint folder_row(int index) {
        ui::FolderListView& v = folder_view();
        return v.visualItemRect(v.item(v.row_of_index(index))).center();
    }
    QPoint file_row(int row) {
        ui::FileListView& v = file_view();
        v.scrollTo(v.model()->index(row, 0));
        return v.visualRect(v.model()->index(row, 0)).center();
    }
    // A double-click as the window system delivers it: press, release, then
    // the double-click.
    void double_click(int index) {
        QWidget* vp = folder_view().viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, folder_row(index));
        QTest::mouseDClick(vp, Qt::LeftButton, {}, folder_row(index));
    }
    int folder_index_of(const std::string& name) {
        for (int i = 0; i < folders->count(); ++i)
            if (std::filesystem::path(folders->item(i)).filename() == name) return i;
        return -100;
    }
    int file_row_of(const std::string& name) {
        for (int i = 0; i < files->count(); ++i)
            if (files->item(i) == name) return i;
        return -1;
    }
};

TEST_F(ListEventsTest, ChoosingADriveOpensItsFolderInBothLists) {
    ASSERT_EQ(drive_view().currentIndex(), 0);
    drive_view().setFocus();
    QTest::keyClick(&drive_view(), Qt::Key_Down);  // the user picks d
    EXPECT_EQ(drives->drive(), "d: " + t.path("d"));
    EXPECT_EQ(folders->path(), t.path("d"));
    EXPECT_EQ(files->path(), t.path("d"));
    EXPECT_EQ(files->item(0), "noten.kvr");
    EXPECT_EQ(path_line(), "Pfad: " + t.path("d"));
    // The device's own pointer into the drive list is not the PC user's.
    EXPECT_EQ(core->browser().drive_index(), 0);

    // Back to c: its current folder is still c/Texte, where the device opened it.
    QTest::keyClick(&drive_view(), Qt::Key_Up);
    EXPECT_EQ(folders->path(), t.path("c/Texte"));
    EXPECT_EQ(files->path(), t.path("c/Texte"));
}

TEST_F(ListEventsTest, ADriveThatIsNotReadyLeavesEverythingAndSaysSo) {
    t.remove("e");
    drive_view().setFocus();
    drive_view().setCurrentIndex(1);  // the program's doing: no event
    EXPECT_EQ(folders->path(), t.path("c/Texte"));
    drive_view().setCurrentIndex(0);
    QTest::keyClick(&drive_view(), Qt::Key_End);  // the user picks e
    EXPECT_EQ(drives->drive(), "c: " + t.path("c"));
    EXPECT_EQ(drive_view().currentIndex(), 0) << "the drop-down goes back to the drive in force";
    EXPECT_EQ(folders->path(), t.path("c/Texte"));
    EXPECT_EQ(window.qt_status_bars().panel_text(faces::Bar::Lower, 3), "Status: Laufwerk nicht bereit");
}

TEST_F(ListEventsTest, FolderListClickSelectsDoubleClickOpensEnterOpensLikeTheDevice) {
    ui::FolderListView& v = folder_view();
    const int rezepte = folder_index_of("Rezepte");
    ASSERT_GE(rezepte, 0);

    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, folder_row(rezepte));
    EXPECT_EQ(folders->index(), rezepte);
    EXPECT_EQ(folders->path(), t.path("c/Texte")) << "a click only selects";
    EXPECT_EQ(files->path(), t.path("c/Texte"));

    double_click(rezepte);
    EXPECT_EQ(folders->path(), t.path("c/Texte/Rezepte"));
    EXPECT_EQ(folders->index(), -1);
    EXPECT_EQ(files->path(), t.path("c/Texte/Rezepte"));
    EXPECT_EQ(files->count(), 0);
    EXPECT_EQ(path_line(), "Pfad: " + t.path("c/Texte/Rezepte"));

    // Enter on the parent entry (-2) opens c/Texte and leaves its parent entry
    // current, as the device's enter command does.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, folder_row(-2));
    ASSERT_EQ(folders->index(), -2);
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(folders->path(), t.path("c/Texte"));
    EXPECT_EQ(files->path(), t.path("c/Texte"));
    EXPECT_EQ(folders->index(), -2);
    EXPECT_EQ(v.currentRow(), v.row_of_index(-1)) << "the view shows the folder now open";

    // Other keys move the current entry; Enter on the open folder's own entry
    // takes the device to the drive list.
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(folders->index(), 0);
    QTest::keyClick(&v, Qt::Key_Up);
    EXPECT_EQ(folders->index(), -1);
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(core->browser().list_focus(), browser::ListFocus::Drive);
    EXPECT_EQ(folders->path(), t.path("c/Texte"));
}

TEST_F(ListEventsTest, FileClicksPlaceTheCaretCtrlClickAndSpaceMark) {
    ui::FileListView& v = file_view();
    const int b = file_row_of("b.kvr"), d = file_row_of("d.kvr");
    ASSERT_GE(b, 0);
    ASSERT_GE(d, 0);

    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, file_row(d));
    EXPECT_EQ(files->index(), d);
    EXPECT_FALSE(files->selected(d)) << "a plain click marks nothing";

    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::ControlModifier, file_row(b));
    EXPECT_EQ(files->index(), b);
    EXPECT_TRUE(files->selected(b));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::ControlModifier, file_row(d));
    EXPECT_TRUE(files->selected(b)) << "several files stay marked";
    EXPECT_TRUE(files->selected(d));

    v.setFocus();
    QTest::keyClick(&v, Qt::Key_Space);
    EXPECT_FALSE(files->selected(d)) << "Space changes the caret's mark";
    QTest::keyClick(&v, Qt::Key_Home);
    EXPECT_EQ(files->index(), 0);
    QTest::keyClick(&v, Qt::Key_Space);
    EXPECT_TRUE(files->selected(0));
    EXPECT_TRUE(v.model()->data(v.model()->index(0, 0), ui::FileListModel::MarkRole).toBool());
    QTest::keyClick(&v, Qt::Key_Down);
    EXPECT_EQ(files->index(), 1);

    // The device then sends what the PC user marked.
    EXPECT_EQ(core->browser().list_focus(), browser::ListFocus::File);
}

// The device takes speech only inside its own commands: a folder that went
// away is reported to the PC user in the status line, not spoken.
TEST_F(ListEventsTest, EnterOnAFolderThatWentAwaySaysSoInTheStatusLine) {
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    ui::FolderListView& v = folder_view();
    const int rezepte = folder_index_of("Rezepte");
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, folder_row(rezepte));
    t.remove("c/Texte/Rezepte");
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(folders->path(), t.path("c/Texte"));
    EXPECT_EQ(folder_index_of("Rezepte"), -100) << "the list is read again";
    EXPECT_EQ(window.qt_status_bars().panel_text(faces::Bar::Lower, 3), "Status: Verzeichnis nicht gefunden");
    EXPECT_TRUE(world.bytes_from_pc().empty());
}

// The program moving through the lists (the device's commands) is shown but
// never taken for the PC user's doing.
TEST_F(ListEventsTest, TheProgramsOwnChangesRaiseNoUserEvent) {
    int user_events = 0;
    auto count = [&user_events](auto& handler) {
        handler = [&user_events, inner = handler](auto... args) {
            ++user_events;
            inner(args...);
        };
    };
    auto& dv = *window.findChild<ui::DriveListView*>("AuswahlLaufwerk");
    count(dv.on_user_choose);
    count(folder_view().on_user_select);
    count(folder_view().on_user_open);
    count(folder_view().on_user_enter);
    count(file_view().on_user_caret);
    count(file_view().on_user_toggle_mark);

    core->browser().go_to_folder(t.path("d/Musik"));
    core->browser().go_to_folder(t.path("c/Texte"));
    core->browser().move_next(browser::kOneEntry);
    core->browser().move_next(browser::kOneEntry);
    core->browser().set_list_focus(browser::ListFocus::Folder);
    core->browser().move_next(browser::kOneEntry);
    core->browser().open_folder_entry();
    core->browser().go_to_folder(t.path("c/Texte"));
    files->set_index(3);
    files->set_selected(2, true);
    core->browser().mark_all(true);
    files->set_pattern("*.kvr");
    drives->set_drive("e:");
    QApplication::processEvents();
    EXPECT_EQ(user_events, 0);
    EXPECT_EQ(folders->path(), t.path("c/Texte")) << "a drive set by the program opens nothing";
}

TEST_F(ListEventsTest, TheUsersActionsWaitUntilTheDevicesCommandIsFinished) {
    ui::FileListView& fv = file_view();
    during_a_device_command([&] {
        ASSERT_TRUE(core->in_device_command());
        QTest::mouseClick(fv.viewport(), Qt::LeftButton, Qt::ControlModifier, file_row(2));
        // Nothing changes while the command still works in the lists.
        EXPECT_FALSE(files->selected(2));
        EXPECT_EQ(files->index(), 0);
        EXPECT_EQ(window.list_events()->held(), 2u);  // the caret and the mark
    });
    EXPECT_FALSE(core->in_device_command());
    // Once the command is over, the actions run in their order.
    QTRY_COMPARE(window.list_events()->held(), 0u);
    EXPECT_EQ(files->index(), 2);
    EXPECT_TRUE(files->selected(2));

    ui::FolderListView& dv = folder_view();
    const int briefe = folder_index_of("Briefe");
    during_a_device_command([&] {
        double_click(briefe);
        QTest::keyClick(&dv, Qt::Key_Return);
        EXPECT_EQ(folders->path(), t.path("c/Texte"));
        EXPECT_EQ(files->path(), t.path("c/Texte"));
    });
    // The double-click opens Briefe; the Enter was pressed on an entry of the
    // listing before, which that opening replaced: it is dropped.
    QTRY_COMPARE(window.list_events()->held(), 0u);
    EXPECT_EQ(folders->path(), t.path("c/Texte/Briefe"));
    EXPECT_EQ(files->path(), t.path("c/Texte/Briefe"));
    EXPECT_EQ(folders->index(), -1);
    EXPECT_EQ(core->browser().list_focus(), browser::ListFocus::File);
}

TEST_F(ListEventsTest, AHeldClickOnARowOfAListFilledAnewIsDropped) {
    ui::FileListView& fv = file_view();
    during_a_device_command([&] {
        QTest::mouseClick(fv.viewport(), Qt::LeftButton, Qt::ControlModifier, file_row(1));
        files->set_pattern("*.txt");  // the command fills the list anew
    });
    QTRY_COMPARE(window.list_events()->held(), 0u);
    ASSERT_EQ(files->count(), 1);
    EXPECT_FALSE(files->selected(0));
    EXPECT_EQ(files->index(), 0);
}

}  // namespace
}  // namespace kivro::test
