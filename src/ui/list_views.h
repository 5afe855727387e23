#pragma once
// Qt views of the drive, folder and file lists. The lists themselves live in
// the core's platform (they are what the device user works in); a view only
// shows the list and redraws whenever the list reports a change: its rows only
// when the list was filled anew (a new generation), else just the current entry
// and the marks. Until a list is attached the view stays empty.
#include <cstdint>

#include <QComboBox>
#include <QListWidget>

#include "platform/list_controls.h"

namespace kivro::ui {

// AuswahlLaufwerk: a drop-down of the drives.
class DriveListView : public QComboBox {
public:
    explicit DriveListView(QWidget* parent = nullptr);
    void attach(platform::DriveList& list);
    void redraw();

private:
    platform::DriveList* list_ = nullptr;
    std::uint64_t shown_generation_ = 0;
    bool filled_ = false;
};

// AuswahlOrdner: the open folder's ancestors from the root down, indented
// like a tree, then its subfolders.
class FolderListView : public QListWidget {
public:
    explicit FolderListView(QWidget* parent = nullptr);
    void attach(platform::FolderList& list);
    void redraw();

private:
    platform::FolderList* list_ = nullptr;
    std::uint64_t shown_generation_ = 0;
    bool filled_ = false;
};

// AuswahlDatei: the files with their marks (selected rows) and the caret,
// the current row, tinted so that it shows without the input focus too.
class FileListView : public QListWidget {
public:
    explicit FileListView(QWidget* parent = nullptr);
    void attach(platform::FileList& list);
    void redraw();
    int caret_row() const { return caret_; }

private:
    void show_caret(int row);

    platform::FileList* list_ = nullptr;
    int caret_ = -1;
    std::uint64_t shown_generation_ = 0;
    bool filled_ = false;
};

}  // namespace kivro::ui
