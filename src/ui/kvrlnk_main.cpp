// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kvrlnk_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <initializer_list>

#include "core/kivro_core.h"
#include "ui/layout_math.h"
#include "ui/menu_captions.h"
#include "ui/spoken_menu_names.h"

namespace kivro::ui {

namespace {

// Reads the bytes of s as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Sets the controls' design font at 8.25 points. The style hint lets Qt pick a similar font when
// the named family is not installed. resize_controls() later replaces the size.
QFont design_font(const char* family, QFont::StyleHint hint) {
    QFont f(QString::fromLatin1(family));
    f.setStyleHint(hint);
    f.setPointSizeF(8.25);
    return f;
}

void set_font_points(QWidget* w, double points) {
    // Written as !(points > 0), so zero, negative and NaN sizes all leave the font as it is.
    if (!(points > 0)) return;
    QFont f = w->font();
    f.setPointSizeF(points);
    w->setFont(f);
}

}  // namespace

KvrlnkMain::KvrlnkMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("kvrlnk_main"));
    setWindowTitle(QStringLiteral("KivroLink 0.2"));
    // Controls are built before the menus and the message box. The window is sized last, from the
    // design size plus the menu bar's height, so the client area keeps the full design height.
    build_controls();
    build_menus();
    message_box_ = std::make_unique<QtMessageBox>(this);
    // Design size of the layout: 6900 x 7680 twips below the menu bar.
    resize(static_cast<int>(std::lround(twips_to_px(6900, logicalDpiX()))),
           static_cast<int>(std::lround(twips_to_px(7680, logicalDpiY()))) + menuBar()->sizeHint().height());
}

KvrlnkMain::~KvrlnkMain() = default;

void KvrlnkMain::build_controls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client_area"));
    setCentralWidget(central);
    // The client area is one column. The design area stretches to take all spare height, and the
    // two status bars below it keep a fixed height in pixels for the DPI, StatusBar2 above
    // StatusBar1.
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    layout_area_ = new QWidget(central);
    layout_area_->setObjectName(QStringLiteral("layout_area"));
    column->addWidget(layout_area_, 1);

    const int bar_height = static_cast<int>(std::lround(twips_to_px(kStatusBarTwips, logicalDpiY())));
    status_bar2_ = new QStatusBar(central);
    status_bar2_->setObjectName(QStringLiteral("StatusBar2"));
    // Only the bottom bar keeps a size grip.
    status_bar2_->setSizeGripEnabled(false);
    status_bar2_->setFixedHeight(bar_height);
    status_bar1_ = new QStatusBar(central);
    status_bar1_->setObjectName(QStringLiteral("StatusBar1"));
    status_bar1_->setFixedHeight(bar_height);
    column->addWidget(status_bar2_);
    column->addWidget(status_bar1_);
    bars_ = std::make_unique<QtStatusBars>(status_bar2_, status_bar1_);

    const QFont arial = design_font("Arial", QFont::SansSerif);
    const QFont courier = design_font("Courier New", QFont::TypeWriter);
    // The design area has no layout, so each control keeps the geometry set here until
    // resize_controls() scales it. Positions are twips from the area's top left corner, converted
    // separately for each axis.
    auto place = [this](QWidget* w, const char* name, const QFont& font, double l, double t, double wd, double h) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFont(font);
        const double dx = logicalDpiX(), dy = logicalDpiY();
        w->setGeometry(static_cast<int>(std::lround(twips_to_px(l, dx))), static_cast<int>(std::lround(twips_to_px(t, dy))),
                       static_cast<int>(std::lround(twips_to_px(wd, dx))), static_cast<int>(std::lround(twips_to_px(h, dy))));
    };

    // Created in tab order: drive, folder, file list, selection, button.
    bezeich_laufwerk_ = new QLabel(QStringLiteral("&Laufwerk:"), layout_area_);
    place(bezeich_laufwerk_, "BezeichLaufwerk", arial, 240, 0, 1455, 255);
    auswahl_laufwerk_ = new DriveListView(layout_area_);
    place(auswahl_laufwerk_, "AuswahlLaufwerk", courier, 240, 240, 2055, 330);
    bezeich_ordner_ = new QLabel(QStringLiteral("&Ordner:"), layout_area_);
    place(bezeich_ordner_, "BezeichOrdner", arial, 240, 720, 2055, 255);
    auswahl_ordner_ = new FolderListView(layout_area_);
    place(auswahl_ordner_, "AuswahlOrdner", courier, 240, 1080, 3135, 4170);
    bezeich_datei_ = new QLabel(QStringLiteral("D&atei:"), layout_area_);
    place(bezeich_datei_, "BezeichDatei", arial, 3720, 120, 1335, 255);
    auswahl_datei_ = new FileListView(layout_area_);
    place(auswahl_datei_, "AuswahlDatei", courier, 3480, 360, 3135, 4920);
    bezeich_filter_ = new QLabel(QStringLiteral("Dateiauswahl:"), layout_area_);
    place(bezeich_filter_, "BezeichFilter", arial, 240, 5400, 1695, 255);
    // The mask label and box only display text. The box is disabled and filled by
    // show_typed_selection(), and the label has neither mnemonic nor buddy.
    bezeich_filter_->setEnabled(false);
    file_filter_box_ = new QPlainTextEdit(layout_area_);
    place(file_filter_box_, "FileFilterBox", courier, 240, 6000, 2775, 285);
    file_filter_box_->setEnabled(false);
    // A single line of 285 twips has no room for scroll bars.
    file_filter_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    file_filter_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    beenden_ = new QPushButton(QStringLiteral("Beenden"), layout_area_);
    place(beenden_, "Beenden", arial, 5520, 5520, 1095, 375);

    // With the buddies set, Alt plus a label's underlined letter moves the focus to its list.
    bezeich_laufwerk_->setBuddy(auswahl_laufwerk_);
    bezeich_ordner_->setBuddy(auswahl_ordner_);
    bezeich_datei_->setBuddy(auswahl_datei_);

    // What a screen reader calls them; the captions on screen stay as they are.
    auswahl_laufwerk_->setAccessibleName(QStringLiteral("Laufwerk"));
    auswahl_ordner_->setAccessibleName(QStringLiteral("Ordner"));
    auswahl_datei_->setAccessibleName(QStringLiteral("Dateien"));
    file_filter_box_->setAccessibleName(QStringLiteral("Dateiauswahl"));
    status_bar2_->setAccessibleName(QStringLiteral("Pfadleiste"));
    status_bar1_->setAccessibleName(QStringLiteral("Statusleiste"));

    // Nothing happens before attach() has set a core.
    connect(beenden_, &QPushButton::clicked, this, [this] {
        if (core_) core_->quit();
    });
    // Beenden is the window's cancel button: Esc presses it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, beenden_, &QPushButton::click);

    // Resizes of the client area reach eventFilter(), which lays the controls out again.
    central->installEventFilter(this);
}

void KvrlnkMain::build_menus() {
    // The submenu's action gets the same name as the menu, so action() finds it as well.
    auto named_menu = [](QMenu* m, const char* name) {
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto named_action = [](QAction* a, const char* name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    QMenu* datei = named_menu(menuBar()->addMenu(QStringLiteral("&Datei")), "MenDatei");
    connect(named_action(datei->addAction(QStringLiteral("&Beenden")), "MenDatBeenden"), &QAction::triggered, this,
            [this] {
                if (core_) core_->quit();
            });

    QMenu* extras = named_menu(menuBar()->addMenu(QStringLiteral("E&xtras")), "MenExtras");
    // Its check mark is read from the core each time Extras opens.
    men_ex_brl_ = named_action(extras->addAction(QStringLiteral("kivro als Braille-Eingabe")), "MenExBrl");
    men_ex_brl_->setCheckable(true);
    connect(men_ex_brl_, &QAction::triggered, this, &KvrlnkMain::on_braille_input);
    connect(extras, &QMenu::aboutToShow, this, [this] {
        if (core_) men_ex_brl_->setChecked(core_->braille_input_on());
    });

    QMenu* einst = named_menu(menuBar()->addMenu(QStringLiteral("&Einstellungen")), "MenEinst");
    // Every opening refreshes all option submenus from the core, so their captions, checks and
    // enabled entries match the current settings.
    connect(einst, &QMenu::aboutToShow, this, [this] {
        set_menu_com_nr();
        set_menu_comx();
        set_menu_hs();
        set_menu_ansasc();
        set_menu_bin();
    });

    men_einst_sci_ = named_menu(einst->addMenu(QStringLiteral("&Schnittstelle")), "MenEinstSCI");
    // Sixteen entries for ports 1 to 16: entry i stands for port i+1. They all share one object
    // name, so they are reached through port_entries_ and not through action().
    for (int i = 0; i < 16; ++i) {
        QAction* entry = named_action(men_einst_sci_->addAction(q(port_entry_caption(i))), "MenEinstSCINr");
        entry->setData(i);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, i] { on_port_entry(i); });
        port_entries_[i] = entry;
    }

    men_einst_hs_ = named_menu(einst->addMenu(QStringLiteral("&Handshake")), "MenEinstHs");
    connect(named_action(men_einst_hs_->addAction(QStringLiteral("&Hardware")), "MenEinstHsHW"), &QAction::triggered,
            this, [this] {
                // The submenu is refreshed at once, not only at its next opening.
                core_->set_software_handshake(false);
                set_menu_hs();
            });
    connect(named_action(men_einst_hs_->addAction(QStringLiteral("&Software")), "MenEinstHsSW"), &QAction::triggered,
            this, [this] {
                core_->set_software_handshake(true);
                set_menu_hs();
            });

    men_einst_ztab_ = named_menu(einst->addMenu(QStringLiteral("&Zeichentabelle")), "MenEinstZtab");
    struct TableEntry {
        const char* caption;
        const char* name;
        settings::CharTable table;
    };
    for (const TableEntry& e : {TableEntry{"ASCII(&DOS)", "MenEinstZtabAscii", settings::CharTable::Ascii},
                                TableEntry{"ANSI(&Windows)", "MenEinstZtabAnsi", settings::CharTable::Ansi},
                                TableEntry{"UTF-8 (&Linux)", "MenEinstZtabUtf8", settings::CharTable::Utf8}}) {
        // The table is copied to a local and captured by value, because e refers into a temporary
        // list that no longer exists when the entry is clicked.
        const settings::CharTable table = e.table;
        connect(named_action(men_einst_ztab_->addAction(QString::fromLatin1(e.caption)), e.name), &QAction::triggered,
                this, [this, table] {
                    core_->set_char_table(table);
                    set_menu_ansasc();
                });
    }

    men_einst_mod_ = named_menu(einst->addMenu(QStringLiteral("&Modus")), "MenEinstMod");
    connect(named_action(men_einst_mod_->addAction(QStringLiteral("&Text")), "MenEinstModTxt"), &QAction::triggered,
            this, [this] {
                core_->set_binary_mode(false);
                set_menu_bin();
            });
    // fromUtf8, unlike the other captions, because of the non-ASCII letter in this caption.
    connect(named_action(men_einst_mod_->addAction(QString::fromUtf8("&Binär")), "MenEinstModBin"),
            &QAction::triggered, this, [this] {
                core_->set_binary_mode(true);
                set_menu_bin();
            });

    connect(named_action(einst->addAction(QStringLiteral("&Verzeichnis festlegen")), "MenEinstVz"),
            &QAction::triggered, this, [this] {
                if (core_) core_->set_start_folder();
            });

    // Hilfe sits on the menu bar itself, as an action without a submenu.
    connect(named_action(menuBar()->addAction(QStringLiteral("&Hilfe")), "MenHelp"), &QAction::triggered, this,
            &KvrlnkMain::show_help);
    // F1 too, from any of the program's windows; the menu entry keeps no
    // shortcut of its own.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The shortcut is application-wide, so F1 also works while the help window is active.
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, &KvrlnkMain::show_help);

    // A screen reader reads the option submenus' captions, padding and
    // abbreviations included; it hears their spoken names instead.
    set_spoken_name(action(QStringLiteral("MenEinstZtabAscii")), QString::fromLatin1(kAsciiEntrySpoken));
    set_spoken_name(action(QStringLiteral("MenEinstZtabAnsi")), QString::fromLatin1(kAnsiEntrySpoken));
    set_spoken_name(action(QStringLiteral("MenEinstZtabUtf8")), QString::fromLatin1(kUtf8EntrySpoken));
    show_option_menu(men_einst_sci_, "&Schnittstelle", "Schnittstelle");
    show_option_menu(men_einst_hs_, "&Handshake", "Handshake");
    show_option_menu(men_einst_ztab_, "&Zeichentabelle", "Zeichentabelle");
    show_option_menu(men_einst_mod_, "&Modus", "Modus");
}

void KvrlnkMain::show_option_menu(QMenu* menu, const std::string& caption, const std::string& spoken) {
    // Sets the caption seen on screen, and the spoken name on both the submenu's action in the
    // parent menu and the submenu itself.
    menu->setTitle(q(caption));
    set_spoken_name(menu->menuAction(), q(spoken));
    menu->setAccessibleName(q(spoken));
}

void KvrlnkMain::attach(core::KivroCore& core, PortProbe probe) {
    // The core has to outlive this window's use of it: the pointer, the views and the geometry
    // callback all refer to it.
    core_ = &core;
    probe_ = std::move(probe);
    auswahl_laufwerk_->attach(core.platform().drives);
    auswahl_ordner_->attach(core.platform().folders);
    auswahl_datei_->attach(core.platform().files);
    list_events_ = std::make_unique<ListEvents>(core);
    // connect_views() is given views that are already attached to their lists.
    list_events_->connect_views(*auswahl_laufwerk_, *auswahl_ordner_, *auswahl_datei_);
    core.set_view(this);
    // The callback captures this and writes the window's current placement and screen size into
    // the options it is given.
    core.set_geometry_capture([this](settings::Options& opt) {
        settings::capture_window_geometry(opt, current_placement(), screen_size());
    });
}

void KvrlnkMain::load() {
    // The settings must be loaded first, since they hold the geometry that apply_window_geometry()
    // reads. Startup then runs with the window already placed.
    core_->load_settings();
    apply_window_geometry();
    core_->startup();
}

void KvrlnkMain::show_and_run() {
    // After finish() the window is never shown again.
    if (finished_) return;
    show();
    // Not on activation: without a window manager, or on a platform without
    // windows, the window may never be activated.
    QTimer::singleShot(0, this, &KvrlnkMain::run_main_loop);
}

void KvrlnkMain::run_main_loop() {
    // The core's loop runs at most once per window and never after finish(). finish() follows as
    // soon as run() returns, however the loop ended.
    if (main_loop_started_ || !core_ || finished_) return;
    main_loop_started_ = true;
    core_->run();
    finish();
}

void KvrlnkMain::finish() {
    // Idempotent: finished() is emitted only once, even when both the main loop and closeEvent()
    // reach this point.
    if (finished_) return;
    finished_ = true;
    if (help_) help_->hide();
    emit finished();
}

void KvrlnkMain::closeEvent(QCloseEvent* event) {
    // Closed from the title bar or by the system: end at once, store nothing.
    if (core_ && !finished_) core_->abort();
    event->accept();
    // A running main loop sees the abort at its next wait and finishes then.
    if (!core_ || !core_->session_running()) finish();
}

void KvrlnkMain::keyPressEvent(QKeyEvent* event) {
    // A character key that reaches the window itself, not one that a control
    // had the focus for and passed on, is a quit action.
    QWidget* focus = QApplication::focusWidget();
    // Focus on the window, its client area or the design area counts as the window itself.
    const bool window_itself = focus == nullptr || focus == this || focus == centralWidget() || focus == layout_area_;
    // Only keys with text count. Arrows, function keys and plain modifiers have empty text and go
    // on to QMainWindow. Example: typing q while no control has focus quits, while an arrow key is
    // passed on.
    if (window_itself && !event->text().isEmpty()) {
        if (core_) core_->quit();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool KvrlnkMain::eventFilter(QObject* watched, QEvent* event) {
    // The client area is watched rather than the window, so the menu bar stays outside the
    // measured size.
    if (watched == centralWidget() && event->type() == QEvent::Resize) resize_controls();
    return QMainWindow::eventFilter(watched, event);
}

// Sizes of the client area in twips, status bars included; the layout percentages refer to these.
double KvrlnkMain::width_twips() const { return px_to_twips(centralWidget()->width(), logicalDpiX()); }
double KvrlnkMain::height_twips() const { return px_to_twips(centralWidget()->height(), logicalDpiY()); }

// A name from the layout table that matches no control arrives here as null and is skipped.
void KvrlnkMain::set_obj_size(QWidget* c, float left_pct, float right_pct, float top_pct, float bottom_pct) {
    if (!c) return;
    const double dx = logicalDpiX(), dy = logicalDpiY();
    const QRect g = c->geometry();
    const TwipRect now{px_to_twips(g.x(), dx), px_to_twips(g.y(), dy), px_to_twips(g.width(), dx),
                       px_to_twips(g.height(), dy)};
    // The control's pixel geometry is turned into twips, and obj_size() works out the new
    // rectangle from the percentages and the client size. The result is then turned back into
    // pixels.
    const TwipRect r = obj_size(now, left_pct, right_pct, top_pct, bottom_pct, width_twips(), height_twips());
    auto px = [](double twips, double dpi) { return static_cast<int>(std::lround(twips_to_px(twips, dpi))); };
    c->setGeometry(px(r.left, dx), px(r.top, dy), px(r.width, dx), px(r.height, dy));
}

void KvrlnkMain::resize_controls() {
    const double w = width_twips();
    const double h = height_twips();
    // Fonts are set first, because the drop-down's height below comes from its size hint, which
    // depends on its font. Labels and lists follow the client height, and the button follows the
    // client width.
    for (QWidget* label : {static_cast<QWidget*>(bezeich_laufwerk_), static_cast<QWidget*>(bezeich_datei_),
                           static_cast<QWidget*>(bezeich_ordner_), static_cast<QWidget*>(bezeich_filter_)})
        set_font_points(label, height_font_points(h));
    set_font_points(beenden_, width_font_points(w));
    for (QWidget* box : {static_cast<QWidget*>(file_filter_box_), static_cast<QWidget*>(auswahl_laufwerk_),
                         static_cast<QWidget*>(auswahl_datei_), static_cast<QWidget*>(auswahl_ordner_)})
        set_font_points(box, height_font_points(h));
    // The drop-down is as high as its font makes it; the layout never sets it.
    auswahl_laufwerk_->resize(auswahl_laufwerk_->width(), auswahl_laufwerk_->sizeHint().height());

    // The table's names are string_views and need not be null-terminated, so their length is
    // passed explicitly.
    for (const LayoutRow& row : layout_table())
        set_obj_size(control(QString::fromLatin1(row.control.data(), static_cast<int>(row.control.size()))),
                     row.left_pct, row.right_pct, row.top_pct, row.bottom_pct);
    layout_area_->update();
}

// Searches the children recursively by object name and returns the first match.
QWidget* KvrlnkMain::control(const QString& name) const { return findChild<QWidget*>(name); }
QMenu* KvrlnkMain::menu(const QString& name) const { return findChild<QMenu*>(name); }
QAction* KvrlnkMain::action(const QString& name) const { return findChild<QAction*>(name); }

void KvrlnkMain::set_menu_com_nr() {
    // The caption and the spoken name are made from the chosen port number and whether the port is
    // open.
    const bool open = core_->port_open();
    show_option_menu(men_einst_sci_, port_menu_caption(open, core_->options().com_num),
                     port_menu_spoken(open, core_->options().com_num));
}

void KvrlnkMain::set_menu_comx() {
    // Probed afresh at every opening: a port plugged in since is shown. The
    // link's own port, open or waiting for its device, fails the probe but
    // can be chosen again, which opens it anew.
    const bool own_port_held = core_->platform().port.state() != platform::PortState::Closed;
    // Ports are probed as numbers 1 to 16. A free port probes kPortOk and is enabled. The link's
    // own port, checked and held, is enabled although it fails the probe. A port that exists but
    // fails is shown greyed. A port reported as kNoSuchPort is hidden, unless it is the own port
    // and held. Without a probe, every entry counts as kNoSuchPort.
    for (int i = 0; i < 16; ++i) {
        const int result = probe_ ? probe_(i + 1) : platform::kNoSuchPort;
        const bool own = core_->options().com_num == i + 1;
        QAction* entry = port_entries_[i];
        entry->setChecked(own);
        const bool choosable = result == platform::kPortOk || (own && own_port_held);
        entry->setEnabled(choosable);
        entry->setVisible(choosable || result != platform::kNoSuchPort);
    }
}

void KvrlnkMain::set_menu_hs() {
    // The entry for the current setting is disabled, which leaves only the other one to choose.
    // With software handshake on, only Hardware is enabled.
    const bool sw = core_->options().sw_hs;
    action(QStringLiteral("MenEinstHsHW"))->setEnabled(sw);
    action(QStringLiteral("MenEinstHsSW"))->setEnabled(!sw);
    show_option_menu(men_einst_hs_, handshake_menu_caption(sw), handshake_menu_spoken(sw));
}

void KvrlnkMain::set_menu_ansasc() {
    // As for handshake: each table's entry is enabled only while another table is in use.
    const settings::CharTable table = core_->options().char_table();
    action(QStringLiteral("MenEinstZtabAscii"))->setEnabled(table != settings::CharTable::Ascii);
    action(QStringLiteral("MenEinstZtabAnsi"))->setEnabled(table != settings::CharTable::Ansi);
    action(QStringLiteral("MenEinstZtabUtf8"))->setEnabled(table != settings::CharTable::Utf8);
    show_option_menu(men_einst_ztab_, table_menu_caption(table), table_menu_spoken(table));
}

void KvrlnkMain::set_menu_bin() {
    const bool binary = core_->options().switch_binary;
    // Text is enabled only in binary mode, and Binär only in text mode.
    action(QStringLiteral("MenEinstModTxt"))->setEnabled(binary);
    action(QStringLiteral("MenEinstModBin"))->setEnabled(!binary);
    show_option_menu(men_einst_mod_, mode_menu_caption(binary), mode_menu_spoken(binary));
}

void KvrlnkMain::on_port_entry(int index) {
    if (!core_) return;
    // Menu index 0 is port 1.
    core_->choose_port(index + 1);
}

void KvrlnkMain::on_braille_input() {
    if (!core_) return;
    // The check mark shows the state the core reports after toggling, not the action's own toggled
    // state.
    men_ex_brl_->setChecked(core_->toggle_braille_input());
}

void KvrlnkMain::show_help() {
    // The help window is created on first use and parented to this window. Esc only hides it, so
    // later calls show the same window.
    if (!help_) help_ = new FormHelp(this);
    help_->show();
    // Raising and activating bring a help window that is already open to the front.
    help_->raise();
    help_->activateWindow();
}

void KvrlnkMain::Set_Focus(platform::ListFocus which) {
    // A menu or drop-down the PC user has open keeps the keyboard; the lists
    // follow the device all the same.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
    // Values other than these three leave the focus where it is.
    switch (which) {
        case platform::ListFocus::File: auswahl_datei_->setFocus(); break;
        case platform::ListFocus::Folder: auswahl_ordner_->setFocus(); break;
        case platform::ListFocus::Drive: auswahl_laufwerk_->setFocus(); break;
    }
}

// The box shows the mask typed at the device as plain text; nothing here parses it.
void KvrlnkMain::show_typed_selection(const std::string& text) { file_filter_box_->setPlainText(q(text)); }

settings::ScreenSize KvrlnkMain::screen_size() const {
    // Uses the window's screen, or else the primary one. With neither, the returned size stays
    // default-constructed.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return {};
    return {static_cast<double>(s->geometry().width()), static_cast<double>(s->geometry().height())};
}

void KvrlnkMain::apply_window_geometry() {
    const settings::WindowPlacement p = settings::apply_window_geometry(core_->options(), screen_size());
    // The state is set to normal first, so resize() and move() set the normal geometry. Minimized
    // or maximized is then laid over it, and a restore returns to the stored size.
    setWindowState(Qt::WindowNoState);
    resize(static_cast<int>(std::lround(p.width)), static_cast<int>(std::lround(p.height)));
    move(static_cast<int>(std::lround(p.left)), static_cast<int>(std::lround(p.top)));
    if (p.state == settings::WindowState::Minimized) setWindowState(Qt::WindowMinimized);
    if (p.state == settings::WindowState::Maximized) setWindowState(Qt::WindowMaximized);
}

settings::WindowPlacement KvrlnkMain::current_placement() const {
    settings::WindowPlacement p;
    const Qt::WindowStates s = windowState();
    // Minimized takes precedence over maximized, and full screen is stored as maximized.
    p.state = s.testFlag(Qt::WindowMinimized)                                          ? settings::WindowState::Minimized
              : (s.testFlag(Qt::WindowMaximized) || s.testFlag(Qt::WindowFullScreen)) ? settings::WindowState::Maximized
                                                                                       : settings::WindowState::Normal;
    // Position and size are taken as they are in the current state; for a maximized window that
    // means the maximized geometry.
    p.left = pos().x();
    p.top = pos().y();
    p.width = width();
    p.height = height();
    return p;
}

}  // namespace kivro::ui
