// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: layout in twips, quit actions, closing, placement from the
// settings, the main loop started once after showing, and the help window.
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "kivro_version.h"
#include "ui/help_text.h"
#include "ui/layout_math.h"
#include "window_fixture.h"

namespace kivro::test {
namespace {

using ui::twips_to_px;

// Turns a horizontal length in twips into whole pixels at the widget's horizontal logical DPI,
// rounding half away from zero with std::lround; px_y does the same with the vertical DPI, so the
// expectations below hold even when the two DPIs differ.
int px_x(const QWidget& w, double twips) { return static_cast<int>(std::lround(twips_to_px(twips, w.logicalDpiX()))); }
int px_y(const QWidget& w, double twips) { return static_cast<int>(std::lround(twips_to_px(twips, w.logicalDpiY()))); }

// Fixture whose helpers drive the window from WindowFixture; the tests also use its core, store,
// world, box, entry() and status().
struct MainWindowTest : WindowFixture {
    // Sizes the window so that the part below the menu bar is w x h twips.
    void size_layout(double w_twips, double h_twips) {
        // The window is shown first so the menu bar and central widget have real geometry; the
        // menu height is then the window's height minus the central widget's, e.g. 500 - 478 = 22
        // px, and is added back so the central widget alone gets the asked height.
        window.show();
        const int menu = window.height() - window.centralWidget()->height();
        window.resize(px_x(window, w_twips), px_y(window, h_twips) + menu);
        // Lets the resize be delivered before the asserts compare the central widget with the
        // asked pixels; an ASSERT in this void helper returns only from the helper, so the calling
        // test goes on after a failure.
        QApplication::processEvents();
        ASSERT_EQ(window.centralWidget()->width(), px_x(window, w_twips));
        ASSERT_EQ(window.centralWidget()->height(), px_y(window, h_twips));
    }
    QWidget* ctl(const char* name) const { return window.control(QString::fromLatin1(name)); }
};

TEST_F(MainWindowTest, ControlsCaptionsAndStatusBars) {
    EXPECT_EQ(window.windowTitle(), QString("KivroLink ") + kProgramVersion);
    EXPECT_EQ(window.objectName(), "kvrlnk_main");
    for (const char* n : {"BezeichLaufwerk", "AuswahlLaufwerk", "BezeichOrdner", "AuswahlOrdner", "BezeichDatei",
                          "AuswahlDatei", "BezeichFilter", "FileFilterBox", "Beenden", "StatusBar1", "StatusBar2"})
        EXPECT_NE(ctl(n), nullptr) << n;
    // The '&' marks the following letter as the label's mnemonic; the filter label has none.
    EXPECT_EQ(qobject_cast<QLabel*>(ctl("BezeichLaufwerk"))->text(), "&Laufwerk:");
    EXPECT_EQ(qobject_cast<QLabel*>(ctl("BezeichOrdner"))->text(), "&Ordner:");
    EXPECT_EQ(qobject_cast<QLabel*>(ctl("BezeichDatei"))->text(), "D&atei:");
    EXPECT_EQ(qobject_cast<QLabel*>(ctl("BezeichFilter"))->text(), "Dateiauswahl:");
    // The filter label and box start disabled; show_typed_selection below still writes into the
    // box.
    EXPECT_FALSE(ctl("BezeichFilter")->isEnabled());
    EXPECT_FALSE(ctl("FileFilterBox")->isEnabled());
    EXPECT_EQ(qobject_cast<QPushButton*>(ctl("Beenden"))->text(), "Beenden");

    // StatusBar2 (one panel) sits directly above StatusBar1 (three panels), both
    // 375 twips high.
    size_layout(6900, 7680);
    QWidget* upper = ctl("StatusBar2");
    QWidget* lower = ctl("StatusBar1");
    EXPECT_EQ(upper->height(), px_y(window, 375));
    EXPECT_EQ(lower->height(), px_y(window, 375));
    // geometry().bottom() is the last pixel row, one less than top plus height, hence the +1: the
    // upper bar ends where the lower begins, and the lower ends at the central widget's last row.
    EXPECT_EQ(upper->geometry().bottom() + 1, lower->geometry().top());
    EXPECT_EQ(lower->geometry().bottom() + 1, window.centralWidget()->height());
    // Panels are counted as QLabel children: one in the upper bar, three in the lower.
    EXPECT_EQ(upper->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(lower->findChildren<QLabel*>().size(), 3);
    // Lower panel 2 carries the program name and version from the start.
    EXPECT_EQ(window.qt_status_bars().panel_text(faces::Bar::Lower, 2), QString("KivroLink ") + kProgramVersion);

    // Panel numbers start at 1: the one-panel upper bar is addressed as panel 1, the lower bar's
    // last panel as 3.
    window.qt_status_bars().set_panel_text(faces::Bar::Upper, 1, "Pfad: /home/anna");
    window.qt_status_bars().set_panel_text(faces::Bar::Lower, 3, "Status: PC wartet");
    EXPECT_EQ(window.qt_status_bars().panel_text(faces::Bar::Upper, 1), "Pfad: /home/anna");
    EXPECT_EQ(status(), "Status: PC wartet");

    // The typed mask shows up as the plain text of FileFilterBox.
    window.show_typed_selection("*.kvr");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(ctl("FileFilterBox"))->toPlainText(), "*.kvr");
}

// With the central area at 6900 x 7680 twips the file list's x and width are 0.5 and 0.46 of the
// width; the doubled width below confirms they scale, giving 6900 and 6348 at 13800.
TEST_F(MainWindowTest, LayoutScalesWithTheWindowInTwips) {
    size_layout(6900, 7680);
    const QRect files = ctl("AuswahlDatei")->geometry();
    EXPECT_EQ(files.x(), px_x(window, 3450));
    EXPECT_EQ(files.y(), px_y(window, 415.8));
    EXPECT_EQ(files.width(), px_x(window, 3174));
    EXPECT_EQ(files.height(), px_y(window, 4158));
    // Label and list fonts are the central height over 800: 7680 / 800 = 9.6 pt, and 750 / 800 in
    // the low-window test.
    for (const char* label : {"BezeichLaufwerk", "BezeichDatei", "BezeichOrdner", "BezeichFilter", "FileFilterBox",
                              "AuswahlLaufwerk", "AuswahlDatei", "AuswahlOrdner"})
        EXPECT_DOUBLE_EQ(ctl(label)->font().pointSizeF(), 9.6) << label;
    // The button's font follows the width instead: 6900 / 800 = 8.625 pt here and 13800 / 800 =
    // 17.25 pt after widening.
    EXPECT_DOUBLE_EQ(ctl("Beenden")->font().pointSizeF(), 8.625);

    // Wider only: places and widths follow, the height-bound fonts do not.
    const int drive_height = ctl("AuswahlLaufwerk")->height();
    size_layout(13800, 7680);
    EXPECT_EQ(ctl("AuswahlDatei")->x(), px_x(window, 6900));
    EXPECT_EQ(ctl("AuswahlDatei")->width(), px_x(window, 6348));
    // The height did not change, so the vertical place stays as measured before.
    EXPECT_EQ(ctl("AuswahlDatei")->y(), files.y());
    EXPECT_DOUBLE_EQ(ctl("BezeichDatei")->font().pointSizeF(), 9.6);
    EXPECT_DOUBLE_EQ(ctl("Beenden")->font().pointSizeF(), 17.25);
    EXPECT_EQ(ctl("AuswahlLaufwerk")->height(), drive_height);
    // The button's left edge is 0.83 of the central width: 11454 twips at 13800.
    EXPECT_EQ(ctl("Beenden")->x(), px_x(window, 0.83 * 13800));
}

// Shrinking the height from 7680 to 750 twips leaves every control of layout_table at the geometry
// it had and only makes the height-bound fonts smaller.
TEST_F(MainWindowTest, TooLowWindowOnlyChangesTheFonts) {
    size_layout(6900, 7680);
    std::map<std::string, QRect> before;
    // layout_table names each laid-out control; the geometries are keyed by that name so they can
    // be looked up again after the resize.
    for (const auto& row : ui::layout_table()) {
        const std::string name(row.control);
        before[name] = ctl(name.c_str())->geometry();
    }
    size_layout(6900, 750);
    for (const auto& [name, rect] : before) {
        // The drop-down is as high as its (now smaller) font makes it.
        if (name == "AuswahlLaufwerk")
            EXPECT_EQ(ctl(name.c_str())->pos(), rect.topLeft());
        else
            EXPECT_EQ(ctl(name.c_str())->geometry(), rect) << name;
    }
    // 750 / 800 = 0.9375 pt, the same height-over-800 rule as at the full height.
    EXPECT_NEAR(ctl("BezeichDatei")->font().pointSizeF(), 750.0 / 800, 1e-9);
}

// Four ways to quit must each set quit_flag but not abort_flag, and none of them may write
// settings by itself.
TEST_F(MainWindowTest, QuitActionsSetOnlyTheQuitFlag) {
    window.show();
    // The window has to be active for setFocus and QApplication::focusWidget to act on its
    // widgets, so the test waits until it is.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Action {
        const char* name;
        std::function<void()> run;
    };
    const Action actions[] = {
        {"button", [&] { QTest::mouseClick(qobject_cast<QPushButton*>(ctl("Beenden")), Qt::LeftButton); }},
        {"Esc", [&] {
             ctl("AuswahlDatei")->setFocus();
             QTest::keyClick(ctl("AuswahlDatei"), Qt::Key_Escape);
         }},
        {"menu", [&] { entry("MenDatBeenden")->trigger(); }},
        {"key on the window", [&] {
             // With no widget holding focus the key goes to the window itself, which treats X as a
             // quit key.
             if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
             QTest::keyClick(&window, Qt::Key_X);
         }},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        // The flags are reset so each action is judged alone.
        core->clear_quit();
        a.run();
        EXPECT_TRUE(core->stop_request().quit_flag);
        EXPECT_FALSE(core->stop_request().abort_flag);
    }
    // The store is still empty after all four actions.
    EXPECT_TRUE(store.values.empty());

    // A key that a list had the focus for is not the window's own.
    core->clear_quit();
    // F5 with the file list focused must not quit, unlike Esc on the same list above.
    ctl("AuswahlDatei")->setFocus();
    QTest::keyClick(ctl("AuswahlDatei"), Qt::Key_F5);
    EXPECT_FALSE(core->stop_request().quit_flag);
}

// Closing sets abort_flag, closes the PC port, emits finished once and writes no settings.
TEST_F(MainWindowTest, ClosingTheWindowEndsAtOnceWithoutStoring) {
    // The port is opened first so its closing can be seen.
    ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
    QSignalSpy finished(&window, &ui::MainWindow::finished);
    window.show();
    window.close();
    EXPECT_TRUE(core->stop_request().abort_flag);
    EXPECT_FALSE(world.pc_port().is_open());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(store.values.empty());
}

settings::ScreenSize screen_of(const ui::MainWindow& w) { return w.screen_size(); }

TEST_F(MainWindowTest, EmptyStoreOpensANormalWindowAtTheDefaultPlace) {
    window.load();
    const auto s = screen_of(window);
    ASSERT_GT(s.width, 0);
    EXPECT_EQ(window.pos(), QPoint(std::lround(0.1f * s.width), std::lround(0.1f * s.height)));
    EXPECT_EQ(window.size(), QSize(std::lround(0.55f * s.width), std::lround(0.75f * s.height)));
    EXPECT_EQ(window.windowState(), Qt::WindowNoState);
    // With no stored number COM 1 is used, it opens at load, and no message box appears.
    EXPECT_EQ(core->options().com_num, 1);
    EXPECT_TRUE(world.pc_port().is_open());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(MainWindowTest, NormalPlacementIsStoredAsFractions) {
    window.load();
    window.show();
    const auto s = screen_of(window);
    // A quarter and a fifth of the screen for the place, half of it for the size; the 0.01
    // tolerance absorbs rounding to whole pixels.
    window.move(std::lround(s.width / 4), std::lround(s.height / 5));
    window.resize(std::lround(s.width / 2), std::lround(s.height / 2));
    core->store_settings();
    EXPECT_NEAR(std::stof(store.values["appear/left"]), 0.25, 0.01);
    EXPECT_NEAR(std::stof(store.values["appear/top"]), 0.2, 0.01);
    EXPECT_NEAR(std::stof(store.values["appear/width"]), 0.5, 0.01);
    EXPECT_NEAR(std::stof(store.values["appear/height"]), 0.5, 0.01);
    // "0" is the normal state; the next test uses "2" for maximized and "1" for minimized.
    EXPECT_EQ(store.values["appear/window"], "0");
}

// Started maximized or minimized, the window keeps the stored normal fractions and writes the same
// strings back, even though its current geometry is not the normal one.
TEST_F(MainWindowTest, MaximizedOrMinimizedStartAndStoreKeepTheNormalPlacement) {
    for (const char* state : {"2", "1"}) {
        SCOPED_TRACE(state);
        store.values = {{"appear/left", "0.2"}, {"appear/top", "0.15"}, {"appear/width", "0.4"},
                        {"appear/height", "0.5"}, {"appear/window", state}};
        window.load();
        window.show();
        QApplication::processEvents();
        const bool maximized = std::string(state) == "2";
        EXPECT_EQ(window.isMaximized(), maximized);
        EXPECT_EQ(window.isMinimized(), !maximized);
        core->store_settings();
        // Compared as exact strings: the normal placement read at load is written back rather than
        // measured from the maximized or minimized window.
        EXPECT_EQ(store.values["appear/window"], state);
        EXPECT_EQ(store.values["appear/left"], "0.2");
        EXPECT_EQ(store.values["appear/top"], "0.15");
        EXPECT_EQ(store.values["appear/width"], "0.4");
        EXPECT_EQ(store.values["appear/height"], "0.5");
        // Restoring gives the normal placement read at start.
        window.setWindowState(Qt::WindowNoState);
        QApplication::processEvents();
        const auto s = screen_of(window);
        EXPECT_EQ(window.size(), QSize(std::lround(0.4f * s.width), std::lround(0.5f * s.height)));
        // Hidden so the next state starts from a hidden window again.
        window.hide();
    }
}

// A port that will not open gives exactly one message of three lines joined by \r\n, a status that
// starts with the same reason, a closed port, and com_num kept at the stored 9.
TEST_F(MainWindowTest, PortThatWillNotOpenAtStartIsReportedAndStartUpGoesOn) {
    world.set_open_result(platform::PortOpen::NoSuchPort);
    store.values["global/com_num"] = "9";
    window.load();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], "kein Zugriff auf COM9\r\nfake port\r\nBitte wählen Sie einen anderen Anschluss!");
    EXPECT_TRUE(status().startsWith("Status: kein Zugriff auf COM9")) << status().toStdString();
    EXPECT_FALSE(world.pc_port().is_open());
    EXPECT_EQ(core->options().com_num, 9);
}

// The main loop starts once, right after the window is shown, without any
// activation; it runs the link and, after a quit action, stores and finishes.
TEST_F(MainWindowTest, MainLoopStartsOnceAfterShowingAndStoresOnQuit) {
    // The stored option and the simulated device both get sw_hs set, so the program and the device
    // agree on it.
    store.values["global/sw_hs"] = "true";
    window.load();
    // The device side runs apart from the test: it waits up to 20000 ms for the program to connect
    // and throws when the connection or the ready exchange fails.
    world.run_device([](sim::DeviceLink& l) {
        sim::Device d(l);
        d.sw_hs = true;
        if (!d.accept_connection(20000)) throw std::runtime_error("no connection");
        if (!d.send_ready()) throw std::runtime_error("ready not acknowledged");
    });
    std::vector<QString> seen;
    // Runs once the device function has returned, with the link standing: it records the status,
    // then clicks Beenden.
    world.on_device_finished([&] {
        seen.push_back(status());
        // The user presses "Beenden" while the link stands.
        qobject_cast<QPushButton*>(ctl("Beenden"))->click();
    });
    QSignalSpy finished(&window, &ui::MainWindow::finished);
    window.show_and_run();
    // Right after show_and_run the main loop has not started; it starts only when events are
    // processed, within at most 50 rounds below.
    EXPECT_FALSE(window.main_loop_started());
    for (int i = 0; i < 50 && finished.count() == 0; ++i) QApplication::processEvents();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(window.main_loop_started());
    // While the link stands the status shows exactly one text.
    EXPECT_EQ(seen, std::vector<QString>{"Status: Verbindung aktiv"});
    // Quitting after the main loop ran writes the full set of 12 values, sw_hs among them as it
    // was loaded.
    EXPECT_EQ(store.values.size(), 12u);
    EXPECT_EQ(store.values["global/sw_hs"], "true");

    // Showing or activating again starts nothing.
    window.show_and_run();
    // Neither a second show_and_run nor activation starts the main loop again, so finished stays
    // at one.
    window.activateWindow();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindowTest, HelpWindowIsReusedHiddenByEscAndFollowsItsSize) {
    window.show();
    entry("MenHelp")->trigger();
    ui::HelpWindow* help = window.help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), "Hilfe");
    // It opens where its text can be read: lines of some 70 characters, some
    // 20 lines at once (the design size held only 40 by 12).
    EXPECT_EQ(help->size(), help->readable_size());
    const QFontMetrics metrics(help->text_box()->font());
    EXPECT_GE(help->text_box()->viewport()->width(), 70 * metrics.averageCharWidth());
    EXPECT_GE(help->text_box()->viewport()->height(), 20 * metrics.lineSpacing());
    QString shown = QString::fromStdString(ui::help_text());
    // help_text ends its lines with \r\n while the text box holds \n, so the ends are changed
    // before comparing.
    shown.replace("\r\n", "\n");
    EXPECT_EQ(help->text_box()->toPlainText(), shown);
    EXPECT_TRUE(help->text_box()->isReadOnly());

    // A second trigger reuses the window: the pointer is the same and only one HelpWindow child
    // exists.
    entry("MenHelp")->trigger();
    EXPECT_EQ(window.help_window(), help);
    EXPECT_EQ(window.findChildren<ui::HelpWindow*>().size(), 1);

    // Esc in the help text box hides the help window, and a later trigger shows the same one
    // again.
    QTest::keyClick(help->text_box(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    EXPECT_FALSE(core->stop_request().quit_flag);  // Esc there is the help window's, not the main window's
    entry("MenHelp")->trigger();
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(window.help_window(), help);

    // 6000 x 4000 twips give a text box of 5700 x 3000 at 120, 120.
    help->resize(px_x(*help, 6000), px_y(*help, 4000));
    // The window manager may not give exactly the asked size, so the expected box is worked out
    // from the size the window really has: width minus 300 and height minus 1000 twips.
    QApplication::processEvents();
    const double w = ui::px_to_twips(help->width(), help->logicalDpiX());
    const double h = ui::px_to_twips(help->height(), help->logicalDpiY());
    EXPECT_EQ(help->text_box()->size(), QSize(px_x(*help, w - 300), px_y(*help, h - 1000)));
    EXPECT_EQ(help->text_box()->pos(), QPoint(px_x(*help, 120), px_y(*help, 120)));

    const QSize box = help->text_box()->size();
    // While minimized a resize leaves the text box as it was; after restoring it is laid out again
    // from the current width.
    help->setWindowState(Qt::WindowMinimized);
    help->resize(px_x(*help, 8000), px_y(*help, 6000));
    QApplication::processEvents();
    EXPECT_EQ(help->text_box()->size(), box);
    help->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(help->text_box()->width(), px_x(*help, ui::px_to_twips(help->width(), help->logicalDpiX()) - 300));
    help->hide();
}

}  // namespace
}  // namespace kivro::test
