// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the PC user does in the three lists, carried out the way the lists'
// own events have it: choosing a drive opens that drive's current folder in
// the folder and file lists; opening a folder (double-click) makes it the
// folder of the file list; Enter in the folder list opens its current entry
// as the device's enter command does; a click puts the current entry or the
// file caret on a row, and Ctrl+click or Space changes a file's mark.
//
// The window's events run inside the waits of the device's commands. While a
// key command or a document from the device is being handled, the user's
// actions are held back by the core's CommandGate and carried out, in order,
// once it is finished; an action that names a row of a list filled anew
// meanwhile is dropped, since the row now shows another entry.
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kivro::core {
class KivroCore;
}

namespace kivro::ui {

class DriveListView;
class FolderListView;
class FileListView;

class ListEvents : public QObject {
public:
    ListEvents(core::KivroCore& core, QObject* parent = nullptr);
    // Hands the views' user input to this object.
    void connect_views(DriveListView& drives, FolderListView& folders, FileListView& files);

    void drive_chosen(int index);
    void drive_popup_opening();
    void folder_selected(int index);
    void folder_opened(int index);
    void folder_enter(int index);
    void file_caret_placed(int row);
    void file_mark_toggled(int row);

    // Actions waiting for the device's command to finish.
    std::size_t held() const;

private:
    void run_or_hold(std::function<void()> action);

    core::KivroCore& core_;
    DriveListView* drive_view_ = nullptr;
};

}  // namespace kivro::ui
