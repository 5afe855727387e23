// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a screen reader meets it, read through Qt's accessibility
// interfaces: German names and roles of the controls, status bars and panels,
// the whole status text and the notification that carries it, spoken names of
// the option menus, F1 for the help, and the focus left where the PC user has
// it while a menu or another window of the program is in use. (How a status
// change reaches a screen reader is shown in announcement_test.cpp, which
// needs a desktop with accessibility switched on.)
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "kivro_version.h"
#include "ui/status_panel.h"
#include "window_fixture.h"
#include "core_options.h"

namespace kivro::test {
namespace {

QAccessibleInterface* accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
std::string name_of(QAccessibleInterface* i) { return i ? i->text(QAccessible::Name).toStdString() : "<none>"; }

struct AccessibilityTest : WindowFixture {
    QWidget* ctl(const char* name) const { return window.control(QString::fromLatin1(name)); }
    ui::StatusPanel* panel(const char* name) const { return window.findChild<ui::StatusPanel*>(name); }
    void show_active() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(becomes_active(&window));
    }
    // The application follows the window system's activation a little later.
    static bool becomes_active(QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 5000);
    }
};

TEST_F(AccessibilityTest, ControlsAndStatusBarsHaveGermanNamesAndTheirRoles) {
    window.qt_status_bars().set_panel_text(faces::Bar::Upper, 1, "Pfad: /home/anna");
    window.qt_status_bars().set_panel_text(faces::Bar::Lower, 1, "Auswahl: (d) brief.kvr");
    window.qt_status_bars().set_panel_text(faces::Bar::Lower, 3, "Status: PC wartet");
    struct Case {
        const char* control;
        QAccessible::Role role;
        const char* name;
        const char* inside;  // the control whose accessible child it is
    };
    const Case cases[] = {
        // On Linux a drop-down's name is its current entry; its label comes
        // as a relation (below).
        {"AuswahlLaufwerk", QAccessible::ComboBox, "c: /", "layout_area"},
        {"AuswahlOrdner", QAccessible::List, "Ordner", "layout_area"},
        {"AuswahlDatei", QAccessible::List, "Dateien", "layout_area"},
        {"FileFilterBox", QAccessible::EditableText, "Dateiauswahl", "layout_area"},
        {"Beenden", QAccessible::Button, "Beenden", "layout_area"},
        {"StatusBar2", QAccessible::StatusBar, "Pfadleiste", "client_area"},
        {"StatusBar1", QAccessible::StatusBar, "Statusleiste", "client_area"},
        {"StatusBar2_Panel1", QAccessible::StaticText, "Pfad: /home/anna", "StatusBar2"},
        {"StatusBar1_Panel1", QAccessible::StaticText, "Auswahl: (d) brief.kvr", "StatusBar1"},
        {"StatusBar1_Panel2", QAccessible::StaticText, kProgramNameAndVersion, "StatusBar1"},
        {"StatusBar1_Panel3", QAccessible::StaticText, "Status: PC wartet", "StatusBar1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* w = ctl(c.control);
        ASSERT_NE(w, nullptr);
        QAccessibleInterface* i = accessible(w);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), c.role);
        EXPECT_EQ(name_of(i), c.name);
        QAccessibleInterface* parent = i->parent();
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->object(), ctl(c.inside));
        EXPECT_GE(parent->indexOfChild(i), 0) << "reachable from its parent";
    }
    const auto labels = accessible(ctl("AuswahlLaufwerk"))->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(name_of(labels[0].first), "Laufwerk:");

    // The captions on screen stay as they are.
    EXPECT_EQ(qobject_cast<QLabel*>(ctl("BezeichDatei"))->text(), "D&atei:");
}

TEST_F(AccessibilityTest, TheWholeStatusIsInTheNameAndTooltipWhileThePanelShortensIt) {
    window.show();
    const QString cause = QString::fromUtf8("Status: kein Zugriff auf COM5: /dev/ttyUSB0: Permission denied (Gruppe dialout?)");
    window.qt_status_bars().set_panel_text(faces::Bar::Lower, 3, cause.toStdString());
    ui::StatusPanel* p = panel("StatusBar1_Panel3");
    ASSERT_NE(p, nullptr);
    window.resize(400, window.height());
    QApplication::processEvents();
    EXPECT_EQ(p->text(), cause);
    EXPECT_EQ(p->toolTip(), cause);
    EXPECT_EQ(name_of(accessible(p)), cause.toStdString());
    EXPECT_NE(p->shown_text(), cause);
    EXPECT_TRUE(p->shown_text().endsWith(QChar(0x2026))) << p->shown_text().toStdString();
    EXPECT_TRUE(cause.startsWith(p->shown_text().chopped(1)));

    window.resize(4000, window.height());
    QApplication::processEvents();
    EXPECT_EQ(p->shown_text(), cause) << "room enough: nothing is left out";

    // The status also stands in a notification, which takes no focus.
    QAccessibleInterface* n = accessible(window.findChild<QWidget*>("StatusAnnouncer"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->role(), QAccessible::Notification);
    EXPECT_EQ(name_of(n), cause.toStdString());
    EXPECT_FALSE(n->state().focusable);
    EXPECT_FALSE(n->state().invisible);
}

// The option submenus and the table entries are heard in plain words; the
// captions keep their padding and abbreviations.
TEST_F(AccessibilityTest, OptionMenusAreHeardInPlainWords) {
    struct Case {
        bool port_open, sw_hs, ansi, binary;
        std::vector<const char*> heard;
        bool utf8 = false;
    };
    const Case cases[] = {
        {true, true, false, true,
         {"Schnittstelle: COM 3", "Handshake: Software", "Zeichentabelle: ASCII (DOS)", "Modus: Binär",
          "Dokumente umwandeln", "Verzeichnis festlegen"}},
        {false, false, true, false,
         {"Schnittstelle: nicht geöffnet", "Handshake: Hardware", "Zeichentabelle: UTF-8 (Linux)", "Modus: Text",
          "Dokumente umwandeln", "Verzeichnis festlegen"},
         true},
        {false, false, true, false,
         {"Schnittstelle: nicht geöffnet", "Handshake: Hardware", "Zeichentabelle: ANSI (Windows)", "Modus: Text",
          "Dokumente umwandeln", "Verzeichnis festlegen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard[0]);
        edit_options(*core, [&](settings::Options& o) { o.com_num = 3; });
        world.pc_port().set_port_number(3);
        if (c.port_open) {
            ASSERT_EQ(world.pc_port().open(), platform::PortOpen::Ok);
        }
        edit_options(*core, [&](settings::Options& o) {
            o.sw_hs = c.sw_hs;
            o.switch_ansi = c.ansi;
            o.switch_utf8 = c.utf8;
            o.switch_binary = c.binary;
        });
        open_menu("MenEinst");
        QAccessibleInterface* settings_menu = accessible(window.menu("MenEinst"));
        ASSERT_NE(settings_menu, nullptr);
        ASSERT_EQ(settings_menu->childCount(), static_cast<int>(c.heard.size()));
        for (int k = 0; k < settings_menu->childCount(); ++k) {
            QAccessibleInterface* item = settings_menu->child(k);
            EXPECT_EQ(name_of(item), c.heard[k]);
            EXPECT_EQ(item->role(), QAccessible::MenuItem);
            EXPECT_EQ(item->parent()->object(), window.menu("MenEinst"));
            EXPECT_EQ(settings_menu->indexOfChild(item), k);
        }
        // The check mark is heard as the entry's state.
        EXPECT_TRUE(settings_menu->child(4)->state().checkable);
        EXPECT_TRUE(settings_menu->child(4)->state().checked);
        // The submenu behind an entry carries the same name.
        QAccessibleInterface* hs = settings_menu->child(1)->child(0);
        ASSERT_NE(hs, nullptr);
        EXPECT_EQ(hs->object(), window.menu("MenEinstHs"));
        EXPECT_EQ(name_of(hs), c.heard[1]);
        EXPECT_EQ(caption("MenEinstHs"), c.sw_hs ? "&Handshake          (Softw.)" : "&Handshake         (Hardw.)");
        world.pc_port().close();
    }

    // The table entries (ANSI in force after the last case): written apart,
    // the one in force disabled, and each works as an entry does.
    QAccessibleInterface* ztab = accessible(window.menu("MenEinstZtab"));
    ASSERT_EQ(ztab->childCount(), 3);
    QAccessibleInterface* ascii = ztab->child(0);
    QAccessibleInterface* ansi = ztab->child(1);
    EXPECT_EQ(name_of(ascii), "ASCII (DOS)");
    EXPECT_EQ(name_of(ansi), "ANSI (Windows)");
    EXPECT_EQ(name_of(ztab->child(2)), "UTF-8 (Linux)");
    EXPECT_EQ(ascii->text(QAccessible::Accelerator), "Alt+D");
    EXPECT_FALSE(ascii->state().disabled);
    EXPECT_TRUE(ansi->state().disabled);
    ascii->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(core->options().switch_ansi);
    EXPECT_TRUE(ascii->state().disabled);
    EXPECT_EQ(caption("MenEinstZtab"), "&Zeichentabelle      (ASCII)");
    EXPECT_EQ(entry("MenEinstZtabAscii")->text(), "ASCII(&DOS)");
}

TEST_F(AccessibilityTest, F1OpensTheHelpAsTheMenuDoes) {
    show_active();
    ctl("AuswahlDatei")->setFocus();
    QTest::keyClick(ctl("AuswahlDatei"), Qt::Key_F1);
    ASSERT_NE(window.help_window(), nullptr);
    EXPECT_TRUE(window.help_window()->isVisible());
    ASSERT_TRUE(becomes_active(window.help_window()));
    EXPECT_FALSE(core->stop_request().quit_flag);
    QTest::keyClick(window.help_window()->text_box(), Qt::Key_Escape);
    EXPECT_FALSE(window.help_window()->isVisible());
    show_active();
    QTest::keyClick(ctl("AuswahlDatei"), Qt::Key_F1);
    EXPECT_TRUE(window.help_window()->isVisible());
    EXPECT_EQ(window.findChildren<ui::HelpWindow*>().size(), 1);
    window.help_window()->hide();
}

// A device command that moves to another list gives that list the focus,
// unless the PC user has a menu or the drop-down open, or works in another
// window of the program.
TEST_F(AccessibilityTest, DeviceCommandsLeaveTheFocusWhereThePcUserWorks) {
    show_active();
    // The help window keeps the keyboard; the list becomes the main window's
    // focus for when the user comes back.
    window.show_help();
    ASSERT_TRUE(becomes_active(window.help_window()));
    window.help_window()->text_box()->setFocus();
    core->browser().focus_list(browser::ListFocus::Folder);
    EXPECT_EQ(QApplication::focusWidget(), window.help_window()->text_box());
    EXPECT_EQ(window.focusWidget(), ctl("AuswahlOrdner"));
    window.help_window()->hide();

    auto* drive_box = qobject_cast<QComboBox*>(ctl("AuswahlLaufwerk"));
    const std::pair<const char*, std::function<void()>> popups[] = {
        {"menu", [&] { window.menu("MenEinst")->popup(window.mapToGlobal(QPoint(10, 10))); }},
        {"drop-down", [&] { drive_box->showPopup(); }},
    };
    for (const auto& [what, open_popup] : popups) {
        SCOPED_TRACE(what);
        show_active();
        ctl("AuswahlOrdner")->setFocus();
        open_popup();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        core->browser().focus_list(browser::ListFocus::File);
        EXPECT_FALSE(ctl("AuswahlDatei")->hasFocus());
        EXPECT_EQ(QApplication::activePopupWidget(), popup) << "the menu stays open";
        popup->close();
        show_active();
        core->browser().focus_list(browser::ListFocus::File);
        EXPECT_TRUE(ctl("AuswahlDatei")->hasFocus()) << "without a menu the focus follows the device";
    }
}

}  // namespace
}  // namespace kivro::test
