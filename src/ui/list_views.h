// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Qt views of the drive, folder and file lists. The lists themselves live in
// the core's platform (they are what the device user works in); a view only
// shows the list and follows it whenever the list reports a change. Those
// updates never count as the PC user's doing: only mouse and keyboard input
// in a view reaches its on_user_* handlers, which the window hands on to the
// browser. Until a list is attached the view stays empty.
#include <QComboBox>
#include <QListView>
#include <QListWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/list_controls.h"
#include "ui/file_list_model.h"

namespace kivro::ui {

// AuswahlLaufwerk: a drop-down of the drives.
class DriveListView : public QComboBox {
public:
    explicit DriveListView(QWidget* parent = nullptr);
    void attach(platform::DriveList& list);
    void redraw();

    // The PC user chose entry i (even the current one).
    std::function<void(int i)> on_user_choose;
    // The drop-down is about to open: a chance to look for drives again.
    std::function<void()> on_user_open_popup;

    void showPopup() override;

private:
    platform::DriveList* list_ = nullptr;
    std::uint64_t shown_generation_ = 0;
    bool filled_ = false;
};

// AuswahlOrdner: the open folder's ancestors from the root down, indented
// like a tree, then its subfolders. Rows map to the list's indices: the open
// folder is -1, its parent -2, ..., the first subfolder 0. A screen reader
// hears each row's name without the indent and its level ("Ebene 2", the
// root being level 1) as the row's description.
//
// Once a folder is opened the device stands on its parent entry; the view
// shows the folder that is open as the current row until the entry moves to a
// subfolder or further up, or the PC user picks a row.
class FolderListView : public QListWidget {
public:
    explicit FolderListView(QWidget* parent = nullptr);
    void attach(platform::FolderList& list);
    void redraw();
    // The list index shown in a row, and back.
    int index_of_row(int row) const { return row - depth_; }
    int row_of_index(int index) const { return index + depth_; }

    // A click or an arrow key made entry `index` current.
    std::function<void(int index)> on_user_select;
    // A double-click on entry `index`.
    std::function<void(int index)> on_user_open;
    // Enter (key 13) in the list; `index` is the entry current in the view.
    std::function<void(int index)> on_user_enter;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void add_row(const QString& name, int level, bool open);
    int current_row_for(int index);

    platform::FolderList* list_ = nullptr;
    int depth_ = 0;  // rows above the subfolders: the open folder and its ancestors
    std::string open_folder_;      // the folder open at the last redraw
    bool on_open_folder_ = false;  // the open folder's row stands for the parent entry
    std::uint64_t shown_generation_ = 0;
    bool filled_ = false;
};

// AuswahlDatei: the files with their marks (drawn like selected rows) and the
// caret (tinted, so that it shows without the input focus too). Rows come from
// a FileListModel that reads only the rows on screen.
class FileListView : public QListView {
public:
    explicit FileListView(QWidget* parent = nullptr);
    void attach(platform::FileList& list);
    void redraw();
    int caret_row() const { return model_->caret(); }
    FileListModel& file_model() { return *model_; }

    // A click or a move key put the caret on `row`.
    std::function<void(int row)> on_user_caret;
    // Ctrl+click on `row`, or Space on the caret's row: its mark is to change.
    std::function<void(int row)> on_user_toggle_mark;

protected:
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void take_colours();
    void show_caret();

    FileListModel* model_;  // a child: goes after the view has let go of it
    platform::FileList* list_ = nullptr;
    bool following_list_ = false;  // the view follows the list, not the user
};

}  // namespace kivro::ui
