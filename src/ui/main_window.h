// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window. It shows the drive, folder and file lists the
// device user works in, the typed selection, the quit button and two status
// bars; its menu chooses the options. It runs the program's start-up when it
// loads and the main loop once it is shown, and ends the program when the
// main loop ends or the window is closed.
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/list_controls.h"
#include "platform/serial_port.h"
#include "settings/settings.h"
#include "ui/help_window.h"
#include "ui/list_events.h"
#include "ui/list_views.h"
#include "ui/qt_message_box.h"
#include "ui/qt_status_bars.h"
#include "ui/window_face.h"

namespace kivro::core {
class KivroCore;
}

namespace kivro::ui {

class MainWindow : public QMainWindow, public platform::BrowserView {
    Q_OBJECT
public:
    // Tries to open and close port n.
    using PortProbe = std::function<platform::PortOpen(int n)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the core needs from the window: its face, the status bars and the
    // message box.
    platform::SessionEvents& session_events() { return *face_; }

    // Connects the window to the core (options, link state, lists) and to the
    // port probe of the port menu.
    void attach(core::KivroCore& core, PortProbe probe);
    // The window's load: options, placement, port, start folder.
    void load();
    // Shows the window; the main loop starts once, right after the window is
    // shown (with or without a window manager, and on a platform that never
    // activates windows).
    void show_and_run();
    bool main_loop_started() const { return main_loop_started_; }
    // The program is to end (finished() was emitted).
    bool has_finished() const { return finished_; }

    // Public methods of the main window.
    void stretch_control(QWidget* control, float left_pct, float right_pct, float top_pct, float bottom_pct);
    void show_port_choice();
    void update_port_entries();
    void show_handshake_choice();
    void show_char_table_choice();
    void show_mode_choice();
    // Gives the input focus to the file, folder or drive list. While a menu, a
    // drop-down or a modal dialog is open the focus stays there.
    void focus_list(platform::ListFocus which);

    // BrowserView: the typed selection box and the focus among the lists.
    void show_typed_selection(const std::string& text) override;
    void set_focus(platform::ListFocus list) override { focus_list(list); }

    // The placement the options describe, and the placement now.
    void apply_window_geometry();
    settings::WindowPlacement current_placement() const;
    settings::ScreenSize screen_size() const;

    // The layout's width and height in twips: the window below its menu bar.
    double width_twips() const;
    double height_twips() const;

    // Controls by name, for the layout and for tests.
    QWidget* control(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QAction* action(const QString& name) const;
    QAction* port_entry(int index) const { return port_entries_[index]; }
    HelpWindow* help_window() const { return help_; }
    ListEvents* list_events() const { return list_events_.get(); }
    QtMessageBox& qt_message_box() { return *message_box_; }
    QtStatusBars& qt_status_bars() { return *bars_; }

    // The menu handlers.
    void on_port_entry(int index);
    void on_braille_input();
    void show_help();

signals:
    // The program is to end (the main loop is over or the window was closed).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_controls();
    void build_menus();
    // An option submenu's caption and the name a screen reader hears for it.
    void show_option_menu(QMenu* menu, const std::string& caption, const std::string& spoken);
    void resize_controls();
    void run_main_loop();
    void finish();

    core::KivroCore* core_ = nullptr;
    PortProbe probe_;

    QWidget* layout_area_ = nullptr;
    QLabel* drive_label_ = nullptr;
    DriveListView* drive_list_ = nullptr;
    QLabel* folder_label_ = nullptr;
    FolderListView* folder_list_ = nullptr;
    QLabel* file_label_ = nullptr;
    FileListView* file_list_ = nullptr;
    QLabel* selection_label_ = nullptr;
    QPlainTextEdit* file_filter_box_ = nullptr;
    QPushButton* quit_button_ = nullptr;
    QStatusBar* path_bar_ = nullptr;
    QStatusBar* status_bar_ = nullptr;
    std::unique_ptr<QtStatusBars> bars_;
    std::unique_ptr<QtMessageBox> message_box_;
    std::unique_ptr<WindowFace> face_;
    std::unique_ptr<ListEvents> list_events_;

    QMenu* port_menu_ = nullptr;
    QMenu* handshake_menu_ = nullptr;
    QMenu* char_table_menu_ = nullptr;
    QMenu* mode_menu_ = nullptr;
    std::array<QAction*, 16> port_entries_{};
    QAction* braille_input_action_ = nullptr;
    QPointer<HelpWindow> help_;

    bool main_loop_started_ = false;
    bool finished_ = false;
};

}  // namespace kivro::ui
