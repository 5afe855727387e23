// SPDX-License-Identifier: GPL-3.0-or-later
// The typed selection, the marks, and the changes of folder and drive.
#include <string>

#include "browser/browser.h"
#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "phrases/phrases.h"

namespace kivro::browser {

std::string Browser::typed_text() const {
    // The cells hold device codes; the mask and the box take PC characters.
    std::string cp;
    for (int i = 0; i < typed_selection_.n; ++i) cp.push_back(static_cast<char>(charset::device_to_ansi(typed_selection_.cells[i])));
    return charset::cp1252_to_utf8(cp);
}

void Browser::clear_typed_selection() {
    typed_selection_.n = 0;
    show_typed_selection();
}

void Browser::show_typed_selection() {
    if (view_) view_->show_typed_selection(typed_text());
}

bool Browser::apply_mask_or_drive(const std::string& text) {
    if (text.find(':') == 1) {
        // A drive letter: that drive's current folder. Media may have come or
        // gone since the drives were last looked at.
        const std::string drive = text.substr(0, 2);
        drives_.refresh();
        if (!drives_.set_drive(drive)) return false;
        const std::string folder = drives_.current_folder_of(drive);
        if (folder.empty()) return false;
        go_to_folder(folder);
        return true;
    }
    return files_.set_pattern(text);
}

bool Browser::go_to_folder(const std::string& path) {
    if (path.empty()) return false;
    const std::string previous_drive = drives_.drive();
    if (!drives_.set_drive(path)) return false;
    if (!folders_.set_path(path)) {
        drives_.set_drive(previous_drive);
        return false;
    }
    drives_.remember_folder(folders_.path());
    if (!files_.set_path(folders_.path())) return false;
    if (files_.pattern() != "*.*") files_.set_pattern("*.*");
    show_path();
    return true;
}

bool Browser::change_drive(int index) {
    const std::string text = drives_.item(index);
    if (text.empty() || !drives_.set_drive(text)) return false;
    drive_changed();
    return true;
}

void Browser::drive_changed() {
    if (!folders_.set_path(drives_.drive())) {
        recover_open_folder();
        return;
    }
    folder_changed();
}

void Browser::folder_changed() {
    files_.set_path(folders_.path());
    show_path();
}

void Browser::folder_key_press(int key) {
    if (key == 13) open_folder_entry();
}

void Browser::toggle_mark() {
    if (list_focus_ != ListFocus::File) {
        speech_.speak_text(phrases::kFolderNotMarkable, 0);
        return;
    }
    const int i = files_.index();
    if (i < 0 || i >= files_.count()) {
        speech_.speak_text(phrases::kNoFile, 0);
        return;
    }
    const bool was = files_.selected(i);
    files_.set_selected(i, !was);
    speech_.speak_text(was ? phrases::kUnmarked : phrases::kMarked, 0);
}

void Browser::mark_all(bool value) {
    if (files_.count() > 0) files_.set_all_selected(value);
}

void Browser::enter_entry() {
    switch (list_focus_) {
        case ListFocus::File: speech_.speak_text(phrases::kNoFolderChosen, 0); break;
        case ListFocus::Folder:
            open_folder_entry();
            announce_entry();
            break;
        default:
            // change_drive opens the drive's current folder in both lists.
            if (change_drive(drive_index_)) {
                list_focus_ = ListFocus::Folder;
                announce_entry();
            } else {
                speech_.speak_text(phrases::kDriveNotReady, 0);
            }
            break;
    }
}

void Browser::open_folder_entry() {
    if (files_.pattern() != "*.*") files_.set_pattern("*.*");
    const int i = folders_.index();
    if (i == -1) {
        // The other drives; they may have changed since last time.
        drives_.refresh();
        drive_index_ = static_cast<std::uint8_t>(drives_.index() < 0 ? 0 : drives_.index());
        list_focus_ = ListFocus::Drive;
        return;
    }
    if (!folders_.set_path(folders_.item(i))) {
        speech_.speak_text(phrases::kFolderNotFound, 0);
        recover_open_folder();
        return;
    }
    folder_changed();
    folders_.set_index(parent_index());
    // The folder may lie on another volume (a mount point below the open folder).
    drives_.set_drive(folders_.path());
    drives_.remember_folder(folders_.path());
}

void Browser::recover_open_folder() {
    // Read the open folder again; if it has gone too, the nearest folder above
    // it that is still there, else the current drive's folder.
    bool open = folders_.set_path(folders_.path());
    for (int up = -2; !open; --up) {
        const std::string above = folders_.item(up);
        if (above.empty()) break;
        open = folders_.set_path(above);
    }
    if (!open) open = folders_.set_path(drives_.drive());
    if (open) drives_.remember_folder(folders_.path());
    folder_changed();
    choose_list();
}

void Browser::startup(const std::string& startpath) {
    typed_selection_.n = 0;
    go_to_folder(startpath);
    choose_list();
    show_path();
    show_typed_selection();
    detail_level_ = 0;
}

}  // namespace kivro::browser
