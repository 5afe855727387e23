// SPDX-License-Identifier: GPL-3.0-or-later
// The box "kein Zugriff auf COM<n>" holds nothing up: start-up goes on, the
// main loop starts with the box still open (nobody may be there to press OK,
// as on a platform without a screen), another port can be chosen meanwhile,
// and a port that opens takes the out-of-date box away.
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "window_fixture.h"

namespace kivro::test {
namespace {

// The main window with its own Qt message box as the core's.
struct PortMessageTest : ::testing::Test {
    sim::FakeWorld world;
    MemorySettingsStore store;
    StubDriveList drives;
    StubFolderList folders;
    StubFileList files{{"brief.kvr"}};
    ui::KvrlnkMain window;
    std::unique_ptr<core::KivroCore> core;

    PortMessageTest() {
        core = std::make_unique<core::KivroCore>(core::PlatformBundle{world.pc_port(), world.pump(), world.clock(),
                                                                      window.status_bars(), window.message_box(), store,
                                                                      drives, folders, files, real_file_system()});
        window.attach(*core, [](int) { return 0; });
    }
    ~PortMessageTest() override {
        window.qt_message_box().dismiss();
        window.hide();
    }
    QMessageBox* box() { return window.qt_message_box().box(); }
};

TEST_F(PortMessageTest, StartUpGoesOnAndTheMainLoopStartsWithTheBoxOpen) {
    world.set_open_result(platform::kPortAccessDenied);
    window.load();  // returns: nothing waits for OK
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->isVisible());
    EXPECT_FALSE(box()->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box()->text(), QString::fromUtf8("kein Zugriff auf COM1\nBitte wählen Sie einen anderen Anschluss!"));
    ASSERT_EQ(box()->buttons().size(), 1);
    EXPECT_EQ(box()->standardButton(box()->buttons().at(0)), QMessageBox::Ok);

    // A quit action (Ctrl-C in the terminal comes to the same) before anybody
    // pressed OK: the main loop runs, ends and stores the settings.
    core->quit();
    window.show_and_run();
    QTRY_VERIFY(window.has_finished());
    EXPECT_TRUE(window.main_loop_started());
    EXPECT_EQ(store.values["global/com_num"], "1");
}

TEST_F(PortMessageTest, AnotherFailureRenewsTheOneBoxAndAPortThatOpensTakesItAway) {
    world.set_open_result(platform::kPortAccessDenied);
    window.load();
    window.port_entry(2)->trigger();  // COM3 fails as well
    EXPECT_EQ(window.findChildren<QMessageBox*>().size(), 1);
    EXPECT_EQ(box()->text(), QString::fromUtf8("kein Zugriff auf COM3\nBitte wählen Sie einen anderen Anschluss!"));

    world.set_open_result(0);
    window.port_entry(3)->trigger();
    EXPECT_TRUE(world.pc_port().is_open());
    QTRY_COMPARE(box(), nullptr);
}

TEST_F(PortMessageTest, OkClosesTheBox) {
    world.set_open_result(platform::kPortAccessDenied);
    window.load();
    ASSERT_NE(box(), nullptr);
    QTest::mouseClick(box()->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_COMPARE(box(), nullptr);
    EXPECT_FALSE(world.pc_port().is_open());
}

}  // namespace
}  // namespace kivro::test
