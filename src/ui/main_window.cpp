// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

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
#include "kivro_version.h"
#include "ui/layout_math.h"
#include "ui/menu_captions.h"
#include "ui/spoken_menu_names.h"

namespace kivro::ui {

namespace {

// Converts a std::string from the core or the caption helpers to QString, reading it as UTF-8, so
// captions with umlauts such as "Binär" come through intact.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Every control starts at the same 8.25-point size; resize_controls later scales it. The style
// hint lets Qt fall back to a sans-serif or fixed-pitch font when the named family is not
// installed.
QFont design_font(const char* family, QFont::StyleHint hint) {
    QFont f(QString::fromLatin1(family));
    f.setStyleHint(hint);
    f.setPointSizeF(8.25);
    return f;
}

void set_font_points(QWidget* w, double points) {
    // The negated test also rejects NaN, so a zero, negative or undefined size from the font-size
    // helpers leaves the current font as it is.
    if (!(points > 0)) return;
    QFont f = w->font();
    f.setPointSizeF(points);
    w->setFont(f);
}

}  // namespace

// Order matters: build_controls creates bars_, and message_box_ must exist before face_, which
// takes references to both. face_ is declared after them, so it is also destroyed before them.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    // Tests and screen-reader scripts find the window by this name.
    setObjectName(QStringLiteral("kvrlnk_main"));
    setWindowTitle(QString::fromLatin1(kProgramNameAndVersion));
    build_controls();
    build_menus();
    message_box_ = std::make_unique<QtMessageBox>(this);
    face_ = std::make_unique<WindowFace>(*bars_, *message_box_);
    // Design size of the layout: 6900 x 7680 twips below the menu bar.
    resize(static_cast<int>(std::lround(twips_to_px(6900, logicalDpiX()))),
           static_cast<int>(std::lround(twips_to_px(7680, logicalDpiY()))) + menuBar()->sizeHint().height());
}

// The members are destroyed in reverse declaration order, so face_ goes before message_box_ and
// bars_. The child widgets are deleted through their Qt parents.
MainWindow::~MainWindow() = default;

// The central widget is a column. layout_area_ takes all the stretch (factor 1) and holds the
// absolutely placed controls. The two fixed-height bars sit under it, the path bar above the
// status bar.
void MainWindow::build_controls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("client_area"));
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    layout_area_ = new QWidget(central);
    layout_area_->setObjectName(QStringLiteral("layout_area"));
    column->addWidget(layout_area_, 1);

    // Both bars get this fixed height, converted at the vertical DPI, so they keep it when the
    // window grows and only layout_area_ changes size.
    const int bar_height = static_cast<int>(std::lround(twips_to_px(kStatusBarTwips, logicalDpiY())));
    path_bar_ = new QStatusBar(central);
    path_bar_->setObjectName(QStringLiteral("StatusBar2"));
    // Only the lower bar keeps its size grip, which lies at the window's corner.
    path_bar_->setSizeGripEnabled(false);
    path_bar_->setFixedHeight(bar_height);
    status_bar_ = new QStatusBar(central);
    status_bar_->setObjectName(QStringLiteral("StatusBar1"));
    status_bar_->setFixedHeight(bar_height);
    column->addWidget(path_bar_);
    column->addWidget(status_bar_);
    bars_ = std::make_unique<QtStatusBars>(path_bar_, status_bar_);

    const QFont arial = design_font("Arial", QFont::SansSerif);
    const QFont courier = design_font("Courier New", QFont::TypeWriter);
    // Sets a control's name, font and starting rectangle. Left and width are converted at the
    // horizontal DPI, top and height at the vertical DPI, and each is rounded to whole pixels. The
    // object name is what layout_table rows and control() look up, so a renamed control drops out
    // of the resizing.
    auto place = [this](QWidget* w, const char* name, const QFont& font, double l, double t, double wd, double h) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFont(font);
        const double dx = logicalDpiX(), dy = logicalDpiY();
        w->setGeometry(static_cast<int>(std::lround(twips_to_px(l, dx))), static_cast<int>(std::lround(twips_to_px(t, dy))),
                       static_cast<int>(std::lround(twips_to_px(wd, dx))), static_cast<int>(std::lround(twips_to_px(h, dy))));
    };

    // Created in tab order: drive, folder, file list, selection, button.
    drive_label_ = new QLabel(QStringLiteral("&Laufwerk:"), layout_area_);
    place(drive_label_, "BezeichLaufwerk", arial, 240, 0, 1455, 255);
    drive_list_ = new DriveListView(layout_area_);
    place(drive_list_, "AuswahlLaufwerk", courier, 240, 240, 2055, 330);
    folder_label_ = new QLabel(QStringLiteral("&Ordner:"), layout_area_);
    place(folder_label_, "BezeichOrdner", arial, 240, 720, 2055, 255);
    folder_list_ = new FolderListView(layout_area_);
    place(folder_list_, "AuswahlOrdner", courier, 240, 1080, 3135, 4170);
    file_label_ = new QLabel(QStringLiteral("D&atei:"), layout_area_);
    place(file_label_, "BezeichDatei", arial, 3720, 120, 1335, 255);
    file_list_ = new FileListView(layout_area_);
    place(file_list_, "AuswahlDatei", courier, 3480, 360, 3135, 4920);
    selection_label_ = new QLabel(QStringLiteral("Dateiauswahl:"), layout_area_);
    place(selection_label_, "BezeichFilter", arial, 240, 5400, 1695, 255);
    // The selection label and box are disabled, so the PC user can neither focus nor edit them;
    // the box only shows what show_typed_selection writes.
    selection_label_->setEnabled(false);
    file_filter_box_ = new QPlainTextEdit(layout_area_);
    place(file_filter_box_, "FileFilterBox", courier, 240, 6000, 2775, 285);
    file_filter_box_->setEnabled(false);
    // Without scroll bars the single-line box, 285 twips high, shows only its text.
    file_filter_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    file_filter_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quit_button_ = new QPushButton(QStringLiteral("Beenden"), layout_area_);
    place(quit_button_, "Beenden", arial, 5520, 5520, 1095, 375);

    // The buddies let the access keys in "&Laufwerk", "&Ordner" and "D&atei" move the focus to the
    // matching list.
    drive_label_->setBuddy(drive_list_);
    folder_label_->setBuddy(folder_list_);
    file_label_->setBuddy(file_list_);

    // What a screen reader calls them; the captions on screen stay as they are.
    drive_list_->setAccessibleName(QStringLiteral("Laufwerk"));
    folder_list_->setAccessibleName(QStringLiteral("Ordner"));
    file_list_->setAccessibleName(QStringLiteral("Dateien"));
    file_filter_box_->setAccessibleName(QStringLiteral("Dateiauswahl"));
    path_bar_->setAccessibleName(QStringLiteral("Pfadleiste"));
    status_bar_->setAccessibleName(QStringLiteral("Statusleiste"));

    // core_ stays null until attach, so before then the button does nothing.
    connect(quit_button_, &QPushButton::clicked, this, [this] {
        if (core_) core_->quit();
    });
    // Beenden is the window's cancel button: Esc presses it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // click() emits clicked, so Esc takes exactly the button's path to core_->quit.
    connect(esc, &QShortcut::activated, quit_button_, &QPushButton::click);

    // The filter watches the central widget rather than the window, so resizing follows the area
    // below the menu bar; eventFilter turns each Resize into resize_controls.
    central->installEventFilter(this);
}

// Every menu and action gets an object name so that menu() and action() can find it later. A
// submenu's name goes on both the QMenu and its menuAction.
void MainWindow::build_menus() {
    auto named_menu = [](QMenu* m, const char* name) {
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    auto named_action = [](QAction* a, const char* name) {
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };

    QMenu* file_menu = named_menu(menuBar()->addMenu(QStringLiteral("&Datei")), "MenDatei");
    connect(named_action(file_menu->addAction(QStringLiteral("&Beenden")), "MenDatBeenden"), &QAction::triggered, this,
            [this] {
                if (core_) core_->quit();
            });

    QMenu* extras = named_menu(menuBar()->addMenu(QStringLiteral("E&xtras")), "MenExtras");
    // The check mark is not kept by Qt alone: it is set from the core each time Extras opens and
    // after every toggle.
    braille_input_action_ = named_action(extras->addAction(QStringLiteral("kivro als Braille-Eingabe")), "MenExBrl");
    braille_input_action_->setCheckable(true);
    connect(braille_input_action_, &QAction::triggered, this, &MainWindow::on_braille_input);
    connect(extras, &QMenu::aboutToShow, this, [this] {
        if (core_) braille_input_action_->setChecked(core_->braille_input_on());
    });

    QMenu* settings_menu = named_menu(menuBar()->addMenu(QStringLiteral("&Einstellungen")), "MenEinst");
    // Each time Einstellungen opens, every option caption, the port entries and the convert check
    // mark are refreshed from core_. This lambda, like the handshake, table and mode handlers,
    // uses core_ without a check, so attach must have run first.
    connect(settings_menu, &QMenu::aboutToShow, this, [this] {
        show_port_choice();
        update_port_entries();
        show_handshake_choice();
        show_char_table_choice();
        show_mode_choice();
        action(QStringLiteral("MenEinstDokUmw"))->setChecked(core_->options().convert_documents);
    });

    port_menu_ = named_menu(settings_menu->addMenu(QStringLiteral("&Schnittstelle")), "MenEinstSCI");
    // Entry i stands for COM i+1. All 16 share one object name, so they are reached through
    // port_entries_ and not through action(), which would find only one of them.
    for (int i = 0; i < 16; ++i) {
        QAction* entry = named_action(port_menu_->addAction(q(port_entry_caption(i))), "MenEinstSCINr");
        entry->setData(i);
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, i] { on_port_entry(i); });
        port_entries_[i] = entry;
    }

    handshake_menu_ = named_menu(settings_menu->addMenu(QStringLiteral("&Handshake")), "MenEinstHs");
    connect(named_action(handshake_menu_->addAction(QStringLiteral("&Hardware")), "MenEinstHsHW"), &QAction::triggered,
            this, [this] {
                core_->set_software_handshake(false);
                show_handshake_choice();
            });
    connect(named_action(handshake_menu_->addAction(QStringLiteral("&Software")), "MenEinstHsSW"), &QAction::triggered,
            this, [this] {
                core_->set_software_handshake(true);
                show_handshake_choice();
            });

    char_table_menu_ = named_menu(settings_menu->addMenu(QStringLiteral("&Zeichentabelle")), "MenEinstZtab");
    struct TableEntry {
        const char* caption;
        const char* name;
        settings::CharTable table;
    };
    // The three table entries differ only in caption, object name and value, so one loop builds
    // them.
    for (const TableEntry& e : {TableEntry{"ASCII(&DOS)", "MenEinstZtabAscii", settings::CharTable::Ascii},
                                TableEntry{"ANSI(&Windows)", "MenEinstZtabAnsi", settings::CharTable::Ansi},
                                TableEntry{"UTF-8 (&Linux)", "MenEinstZtabUtf8", settings::CharTable::Utf8}}) {
        // The value is copied out before it is captured, because e refers into the initializer
        // list, which is gone once the loop ends.
        const settings::CharTable table = e.table;
        connect(named_action(char_table_menu_->addAction(QString::fromLatin1(e.caption)), e.name), &QAction::triggered,
                this, [this, table] {
                    core_->set_char_table(table);
                    show_char_table_choice();
                });
    }

    mode_menu_ = named_menu(settings_menu->addMenu(QStringLiteral("&Modus")), "MenEinstMod");
    connect(named_action(mode_menu_->addAction(QStringLiteral("&Text")), "MenEinstModTxt"), &QAction::triggered,
            this, [this] {
                core_->set_binary_mode(false);
                show_mode_choice();
            });
    connect(named_action(mode_menu_->addAction(QString::fromUtf8("&Binär")), "MenEinstModBin"),
            &QAction::triggered, this, [this] {
                core_->set_binary_mode(true);
                show_mode_choice();
            });

    QAction* convert =
        named_action(settings_menu->addAction(QStringLiteral("Dokumente &umwandeln")), "MenEinstDokUmw");
    convert->setCheckable(true);
    // This is only the starting mark: aboutToShow overwrites it from options().convert_documents.
    // On trigger, on is the new checked state.
    convert->setChecked(true);
    connect(convert, &QAction::triggered, this, [this](bool on) {
        if (core_) core_->set_convert_documents(on);
    });

    connect(named_action(settings_menu->addAction(QStringLiteral("&Verzeichnis festlegen")), "MenEinstVz"),
            &QAction::triggered, this, [this] {
                if (core_) core_->set_start_folder();
            });

    connect(named_action(menuBar()->addAction(QStringLiteral("&Hilfe")), "MenHelp"), &QAction::triggered, this,
            &MainWindow::show_help);
    // F1 too, from any of the program's windows; the menu entry keeps no
    // shortcut of its own.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // With the application-wide context, F1 also works while the help window has the focus.
    f1->setContext(Qt::ApplicationShortcut);
    connect(f1, &QShortcut::activated, this, &MainWindow::show_help);

    // A screen reader reads the option submenus' captions, padding and
    // abbreviations included; it hears their spoken names instead.
    set_spoken_name(action(QStringLiteral("MenEinstZtabAscii")), QString::fromLatin1(kAsciiEntrySpoken));
    set_spoken_name(action(QStringLiteral("MenEinstZtabAnsi")), QString::fromLatin1(kAnsiEntrySpoken));
    set_spoken_name(action(QStringLiteral("MenEinstZtabUtf8")), QString::fromLatin1(kUtf8EntrySpoken));
    // These captions carry no value yet; show_port_choice and the other show_*_choice methods
    // replace them with the value in force each time the settings menu opens.
    show_option_menu(port_menu_, "&Schnittstelle", "Schnittstelle");
    show_option_menu(handshake_menu_, "&Handshake", "Handshake");
    show_option_menu(char_table_menu_, "&Zeichentabelle", "Zeichentabelle");
    show_option_menu(mode_menu_, "&Modus", "Modus");
}

// The caption is what is drawn. The spoken name goes both on the menuAction, which the parent menu
// lists, and on the popup itself.
void MainWindow::show_option_menu(QMenu* menu, const std::string& caption, const std::string& spoken) {
    menu->setTitle(q(caption));
    set_spoken_name(menu->menuAction(), q(spoken));
    menu->setAccessibleName(q(spoken));
}

// Must run before load and show_and_run, since most handlers use core_. Each list view is attached
// to its list in core.platform(); ListEvents then wires the three views to the core, and set_view
// makes this window the core's BrowserView. When the core calls the capture, it gets the placement
// and screen size of that moment, written into the Options it passes.
void MainWindow::attach(core::KivroCore& core, PortProbe probe) {
    core_ = &core;
    probe_ = std::move(probe);
    drive_list_->attach(core.platform().drives);
    folder_list_->attach(core.platform().folders);
    file_list_->attach(core.platform().files);
    list_events_ = std::make_unique<ListEvents>(core);
    list_events_->connect_views(*drive_list_, *folder_list_, *file_list_);
    core.set_view(this);
    core.set_geometry_capture([this](settings::Options& opt) {
        settings::capture_window_geometry(opt, current_placement(), screen_size());
    });
}

// Settings come first because apply_window_geometry reads core_->options(); startup runs after the
// placement is applied.
void MainWindow::load() {
    core_->load_settings();
    apply_window_geometry();
    core_->startup();
}

// A window whose program has already ended is not shown again.
void MainWindow::show_and_run() {
    if (finished_) return;
    show();
    // Not on activation: without a window manager, or on a platform without
    // windows, the window may never be activated.
    QTimer::singleShot(0, this, &MainWindow::run_main_loop);
}

// Runs at most once. The flag is set before core_->run, so a second queued call returns at once.
// When run returns, finish emits finished.
void MainWindow::run_main_loop() {
    if (main_loop_started_ || !core_ || finished_) return;
    main_loop_started_ = true;
    core_->run();
    finish();
}

// finished is emitted only once, even when both closeEvent and run_main_loop get here. Hiding help
// keeps a help window from staying up after the end.
void MainWindow::finish() {
    if (finished_) return;
    finished_ = true;
    if (help_) help_->hide();
    emit finished();
}

// If a session is running, core_->run is still on the stack and run_main_loop calls finish once it
// returns. Otherwise, or without a core, the window finishes here.
void MainWindow::closeEvent(QCloseEvent* event) {
    // Closed from the title bar or by the system: end at once, store nothing.
    if (core_ && !finished_) core_->abort();
    event->accept();
    // A running main loop sees the abort at its next wait and finishes then.
    if (!core_ || !core_->session_running()) finish();
}

// A key that the focused control handles never arrives here. One it ignores does arrive, but the
// focus is then that control, so the key goes to the base class. A quit needs text: a letter
// quits, while Shift or F2 carry none and do not.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    // A character key that reaches the window itself, not one that a control
    // had the focus for and passed on, is a quit action.
    QWidget* focus = QApplication::focusWidget();
    const bool window_itself = focus == nullptr || focus == this || focus == centralWidget() || focus == layout_area_;
    if (window_itself && !event->text().isEmpty()) {
        if (core_) core_->quit();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// The resize is only observed; the event always goes on to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize) resize_controls();
    return QMainWindow::eventFilter(watched, event);
}

// Measured on the central widget, which takes in both status bars but not the menu bar.
double MainWindow::width_twips() const { return px_to_twips(centralWidget()->width(), logicalDpiX()); }
double MainWindow::height_twips() const { return px_to_twips(centralWidget()->height(), logicalDpiY()); }

// The control's current pixel rectangle is turned back into twips, stretched_rect works out the
// new one from the percentages and the layout's present size, and the result is rounded back to
// pixels. A null control, such as a row naming a widget that does not exist, is skipped.
void MainWindow::stretch_control(QWidget* c, float left_pct, float right_pct, float top_pct, float bottom_pct) {
    if (!c) return;
    const double dx = logicalDpiX(), dy = logicalDpiY();
    const QRect g = c->geometry();
    const TwipRect now{px_to_twips(g.x(), dx), px_to_twips(g.y(), dy), px_to_twips(g.width(), dx),
                       px_to_twips(g.height(), dy)};
    const TwipRect r = stretched_rect(now, left_pct, right_pct, top_pct, bottom_pct, width_twips(), height_twips());
    auto px = [](double twips, double dpi) { return static_cast<int>(std::lround(twips_to_px(twips, dpi))); };
    c->setGeometry(px(r.left, dx), px(r.top, dy), px(r.width, dx), px(r.height, dy));
}

// Fonts are set before geometry, because the drop-down's height comes from its font's sizeHint.
// Labels and lists follow the layout's height, and the button follows its width.
void MainWindow::resize_controls() {
    const double w = width_twips();
    const double h = height_twips();
    for (QWidget* label : {static_cast<QWidget*>(drive_label_), static_cast<QWidget*>(file_label_),
                           static_cast<QWidget*>(folder_label_), static_cast<QWidget*>(selection_label_)})
        set_font_points(label, height_font_points(h));
    set_font_points(quit_button_, width_font_points(w));
    for (QWidget* box : {static_cast<QWidget*>(file_filter_box_), static_cast<QWidget*>(drive_list_),
                         static_cast<QWidget*>(file_list_), static_cast<QWidget*>(folder_list_)})
        set_font_points(box, height_font_points(h));
    // The drop-down is as high as its font makes it; the layout never sets it.
    drive_list_->resize(drive_list_->width(), drive_list_->sizeHint().height());

    // A row names a control by its object name and is passed by data and size, so the name needs
    // no terminator.
    for (const LayoutRow& row : layout_table())
        stretch_control(control(QString::fromLatin1(row.control.data(), static_cast<int>(row.control.size()))),
                     row.left_pct, row.right_pct, row.top_pct, row.bottom_pct);
    layout_area_->update();
}

// findChild searches all descendants and returns null when nothing matches. When several children
// share a name, only one is returned.
QWidget* MainWindow::control(const QString& name) const { return findChild<QWidget*>(name); }
QMenu* MainWindow::menu(const QString& name) const { return findChild<QMenu*>(name); }
QAction* MainWindow::action(const QString& name) const { return findChild<QAction*>(name); }

void MainWindow::show_port_choice() {
    // For example, with the port open and com_num 3, the caption ends in "(COM 3)" and a screen
    // reader hears "Schnittstelle: COM 3".
    const bool open = core_->port_open();
    show_option_menu(port_menu_, port_menu_caption(open, core_->options().com_num),
                     port_menu_spoken(open, core_->options().com_num));
}

void MainWindow::update_port_entries() {
    // Probed afresh at every opening: a port plugged in since is shown. The
    // link's own port, open or waiting for its device, fails the probe but
    // can be chosen again, which opens it anew.
    const bool own_port_held = core_->platform().port.state() != platform::PortState::Closed;
    for (int i = 0; i < 16; ++i) {
        // Without a probe, every port counts as absent and its entry is hidden. Probe numbers
        // start at 1, so entry 0 probes COM1.
        const platform::PortOpen result = probe_ ? probe_(i + 1) : platform::PortOpen::NoSuchPort;
        const bool own = core_->options().com_num == i + 1;
        QAction* entry = port_entries_[i];
        entry->setChecked(own);
        // Ok means the entry is enabled. Any other failure shows it disabled, and NoSuchPort hides
        // it. The own port while held is the exception: its probe fails, yet it stays enabled,
        // visible and checked.
        const bool choosable = result == platform::PortOpen::Ok || (own && own_port_held);
        entry->setEnabled(choosable);
        entry->setVisible(choosable || result != platform::PortOpen::NoSuchPort);
    }
}

void MainWindow::show_handshake_choice() {
    // The entry for the value in force is disabled, so only the other one can be picked; with
    // software handshake on, "Software" is greyed.
    const bool sw = core_->options().sw_hs;
    action(QStringLiteral("MenEinstHsHW"))->setEnabled(sw);
    action(QStringLiteral("MenEinstHsSW"))->setEnabled(!sw);
    show_option_menu(handshake_menu_, handshake_menu_caption(sw), handshake_menu_spoken(sw));
}

void MainWindow::show_char_table_choice() {
    // Same rule across three values: only the table in force is disabled.
    const settings::CharTable table = core_->options().char_table();
    action(QStringLiteral("MenEinstZtabAscii"))->setEnabled(table != settings::CharTable::Ascii);
    action(QStringLiteral("MenEinstZtabAnsi"))->setEnabled(table != settings::CharTable::Ansi);
    action(QStringLiteral("MenEinstZtabUtf8"))->setEnabled(table != settings::CharTable::Utf8);
    show_option_menu(char_table_menu_, table_menu_caption(table), table_menu_spoken(table));
}

void MainWindow::show_mode_choice() {
    const bool binary = core_->options().switch_binary;
    action(QStringLiteral("MenEinstModTxt"))->setEnabled(binary);
    action(QStringLiteral("MenEinstModBin"))->setEnabled(!binary);
    show_option_menu(mode_menu_, mode_menu_caption(binary), mode_menu_spoken(binary));
}

// index starts at 0, so entry 0 chooses COM1.
void MainWindow::on_port_entry(int index) {
    if (!core_) return;
    core_->choose_port(index + 1);
}

void MainWindow::on_braille_input() {
    if (!core_) return;
    // Qt has already flipped the mark on trigger; it is overwritten with the state the core
    // reports after the toggle.
    braille_input_action_->setChecked(core_->toggle_braille_input());
}

// Created on first use with the window as parent. QPointer becomes null if the help window is
// deleted, and a new one is then made. raise and activateWindow bring an open one to the front.
void MainWindow::show_help() {
    if (!help_) help_ = new HelpWindow(this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void MainWindow::focus_list(platform::ListFocus which) {
    // A menu or drop-down the PC user has open keeps the keyboard; the lists
    // follow the device all the same.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
    switch (which) {
        case platform::ListFocus::File: file_list_->setFocus(); break;
        case platform::ListFocus::Folder: folder_list_->setFocus(); break;
        case platform::ListFocus::Drive: drive_list_->setFocus(); break;
    }
}

// Replaces the whole text each time; the box never builds it up itself.
void MainWindow::show_typed_selection(const std::string& text) { file_filter_box_->setPlainText(q(text)); }

settings::ScreenSize MainWindow::screen_size() const {
    // screen() may be null before the window is shown, so the primary screen stands in. With no
    // screen at all, a default-constructed size is returned. The full geometry is used, not the
    // available area.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return {};
    return {static_cast<double>(s->geometry().width()), static_cast<double>(s->geometry().height())};
}

void MainWindow::apply_window_geometry() {
    // The state is cleared first so that resize and move set the normal geometry. The minimized or
    // maximized state is applied afterwards, on top of it.
    const settings::WindowPlacement p = settings::apply_window_geometry(core_->options(), screen_size());
    setWindowState(Qt::WindowNoState);
    resize(static_cast<int>(std::lround(p.width)), static_cast<int>(std::lround(p.height)));
    move(static_cast<int>(std::lround(p.left)), static_cast<int>(std::lround(p.top)));
    if (p.state == settings::WindowState::Minimized) setWindowState(Qt::WindowMinimized);
    if (p.state == settings::WindowState::Maximized) setWindowState(Qt::WindowMaximized);
}

settings::WindowPlacement MainWindow::current_placement() const {
    settings::WindowPlacement p;
    const Qt::WindowStates s = windowState();
    // Full screen is stored as Maximized, so a restart brings it back maximized, not full screen.
    p.state = s.testFlag(Qt::WindowMinimized)                                          ? settings::WindowState::Minimized
              : (s.testFlag(Qt::WindowMaximized) || s.testFlag(Qt::WindowFullScreen)) ? settings::WindowState::Maximized
                                                                                       : settings::WindowState::Normal;
    // In Qt, pos() includes the window frame, while width and height measure the window without
    // it.
    p.left = pos().x();
    p.top = pos().y();
    p.width = width();
    p.height = height();
    return p;
}

}  // namespace kivro::ui
