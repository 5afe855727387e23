// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/list_events.h"

#include <filesystem>
#include <system_error>

#include "core/kivro_core.h"
#include "ui/list_views.h"

namespace kivro::ui {

namespace {

bool is_folder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

ListEvents::ListEvents(core::KivroCore& core, QObject* parent) : QObject(parent), core_(core) {}

void ListEvents::connect_views(DriveListView& drives, FolderListView& folders, FileListView& files) {
    drive_view_ = &drives;
    drives.on_user_choose = [this](int i) { drive_chosen(i); };
    drives.on_user_open_popup = [this] { drive_popup_opening(); };
    folders.on_user_select = [this](int i) { folder_selected(i); };
    folders.on_user_open = [this](int i) { folder_opened(i); };
    folders.on_user_enter = [this](int i) { folder_enter(i); };
    files.on_user_caret = [this](int row) { file_caret_placed(row); };
    files.on_user_toggle_mark = [this](int row) { file_mark_toggled(row); };
}

void ListEvents::run_or_hold(std::function<void()> action) { core_.gate().run_or_hold(std::move(action)); }

std::size_t ListEvents::held() const { return core_.gate().held(); }

void ListEvents::drive_chosen(int index) {
    const std::string text = core_.platform().drives.item(index);
    if (text.empty()) return;
    run_or_hold([this, text] {
        platform::DriveList& drives = core_.platform().drives;
        // The drive in force chosen again changes nothing.
        if (text == drives.drive()) {
            if (drive_view_) drive_view_->redraw();
            return;
        }
        if (!drives.set_drive(text)) {
            if (drive_view_) drive_view_->redraw();  // back to the drive in force
            core_.tell(platform::DriveNotReady{});
            return;
        }
        core_.drive_changed();
    });
}

void ListEvents::drive_popup_opening() {
    // Media come and go; a look now is worth nothing later.
    if (core_.gate().idle()) core_.platform().drives.refresh();
}

void ListEvents::folder_selected(int index) {
    const std::uint64_t g = core_.platform().folders.generation();
    run_or_hold([this, index, g] {
        platform::FolderList& folders = core_.platform().folders;
        if (folders.generation() == g && folders.index() != index) folders.set_index(index);
    });
}

void ListEvents::folder_opened(int index) {
    // The open folder itself: its path stays, nothing changes.
    if (index == -1) return;
    const std::string path = core_.platform().folders.item(index);
    if (path.empty()) return;
    run_or_hold([this, path] {
        platform::FolderList& folders = core_.platform().folders;
        if (!folders.set_path(path)) {
            // Gone meanwhile: show what is there now.
            folders.refresh();
            core_.tell(platform::FolderNotFound{});
            return;
        }
        // A folder may be the top of another volume: the drive list follows,
        // without a change of the drive's remembered folder.
        core_.platform().drives.set_drive(folders.path());
        core_.folder_changed();
    });
}

void ListEvents::folder_enter(int index) {
    const std::uint64_t g = core_.platform().folders.generation();
    run_or_hold([this, index, g] {
        platform::FolderList& folders = core_.platform().folders;
        if (folders.generation() != g) return;
        // A folder gone meanwhile is said here: the browser would say it to
        // the device, which takes speech only inside its own commands.
        if (index != -1 && !is_folder(folders.item(index))) {
            folders.refresh();
            core_.tell(platform::FolderNotFound{});
            return;
        }
        if (folders.index() != index) folders.set_index(index);
        core_.folder_enter();
    });
}

void ListEvents::file_caret_placed(int row) {
    const std::uint64_t g = core_.platform().files.generation();
    run_or_hold([this, row, g] {
        platform::FileList& files = core_.platform().files;
        if (files.generation() == g) files.set_index(row);
    });
}

void ListEvents::file_mark_toggled(int row) {
    const std::uint64_t g = core_.platform().files.generation();
    run_or_hold([this, row, g] {
        platform::FileList& files = core_.platform().files;
        if (files.generation() == g && row >= 0 && row < files.count()) files.set_selected(row, !files.selected(row));
    });
}

}  // namespace kivro::ui
