// SPDX-License-Identifier: GPL-3.0-or-later
// Moving through the column of parent entry, subfolders and files, and the
// drive level; announcing the entry reached.
#include <algorithm>
#include <string>

#include "browser/browser.h"
#include "phrases/phrases.h"

namespace kivro::browser {

namespace {

// The first character of a UTF-8 text (its bytes); initials are compared
// exactly, upper and lower case differing.
std::string first_character(const std::string& s) {
    if (s.empty()) return {};
    const auto b = static_cast<unsigned char>(s[0]);
    // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3
    // and 11110xxx gives 4. A continuation byte or an invalid lead counts as 1. Example: é (0xC3
    // 0xA9) has 0xC3 >> 5 = 6, so length 2.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // The length is clamped, so a truncated sequence yields only the bytes that remain.
    return s.substr(0, std::min(len, s.size()));
}

}  // namespace

void Browser::focus_list(ListFocus which) {
    if (view_) view_->set_focus(which);
}

// Index -2 is the parent entry. When the folder list has nothing there, the open folder is a root,
// and -1 takes its place as the entry leading to the other drives.
int Browser::parent_index() const { return folders_.item(-2).empty() ? -1 : -2; }

// Without subfolders, both the first and the last folder fall back to the parent index.
int Browser::first_folder_index() const { return folders_.count() > 0 ? 0 : parent_index(); }

int Browser::last_folder_index() const { return folders_.count() > 0 ? folders_.count() - 1 : parent_index(); }

std::string Browser::file_initial(int i) const { return first_character(files_.item(i)); }

std::string Browser::folder_initial(int i) const {
    // Folders are grouped by the initial of their last path part, not of the full path.
    return first_character(speech::last_path_part(folders_.item(i)));
}

void Browser::file_list_home() {
    focus_list(ListFocus::File);
    files_.set_index(0);
}

void Browser::file_list_end() {
    focus_list(ListFocus::File);
    // With an empty file list this asks for index -1.
    files_.set_index(files_.count() - 1);
}

void Browser::file_list_up(bool group) {
    focus_list(ListFocus::File);
    int i = files_.index();
    if (!group) {
        if (i > 0) files_.set_index(i - 1);
        return;
    }
    // To the first entry of the group that holds the entry above.
    if (i > 0) --i;
    const std::string g = file_initial(i);
    while (i > 0 && file_initial(i - 1) == g) --i;
    files_.set_index(i);
}

void Browser::file_list_down(bool group) {
    focus_list(ListFocus::File);
    int i = files_.index();
    const int last = files_.count() - 1;
    if (!group) {
        if (i < last) files_.set_index(i + 1);
        return;
    }
    // To the first entry whose initial differs, or the last entry.
    const std::string g = file_initial(i);
    // Example: initials a a b from index 0 reach 2. With a a only, the walk stops at the last
    // entry, 1.
    while (i < last) {
        ++i;
        if (file_initial(i) != g) break;
    }
    files_.set_index(i);
}

int Browser::folder_prev_group() {
    focus_list(ListFocus::Folder);
    int i = folders_.index();
    if (i > 0) --i;
    const std::string g = folder_initial(i);
    while (i > 0 && folder_initial(i - 1) == g) --i;
    return i;
}

int Browser::folder_next_group() {
    focus_list(ListFocus::Folder);
    int i = folders_.index();
    const std::string g = folder_initial(i);
    // The loop steps at least once and may return count, one past the last subfolder. move_next
    // treats that as passing on into the files.
    do {
        ++i;
    } while (i <= folders_.count() - 1 && folder_initial(i) == g);
    return i;
}

void Browser::move_previous(int step) {
    switch (list_focus_) {
        case ListFocus::File:
            if (files_.index() > 0) {
                if (step == kLetterGroup)
                    file_list_up(true);
                else if (step == kPage)
                    file_list_home();
                else
                    file_list_up(false);
            } else {
                // Above the first file: the folder list's last subfolder.
                list_focus_ = ListFocus::Folder;
                // Page up from the first file jumps to the first subfolder. Any other step jumps
                // to the last subfolder.
                folders_.set_index(step == kPage ? first_folder_index() : last_folder_index());
            }
            break;
        case ListFocus::Folder: {
            const int i = folders_.index();
            int to = i - 1;
            // From the first subfolder, the parent entry or the other-drives entry, the move goes
            // to the parent index. At that index it stays put.
            if (i <= 0)
                to = parent_index();
            else if (step == kLetterGroup)
                to = folder_prev_group();
            else if (step == kPage)
                to = first_folder_index();
            folders_.set_index(to);
            break;
        }
        // At the drive level the index moves only within the drive list. At the first drive it
        // just speaks.
        default:
            if (drive_index_ > 0)
                --drive_index_;
            else
                speech_.speak_text(phrases::kNoFurtherDrive, 0);
            break;
    }
    // The window's focus follows list_focus_, which the case may have changed. The entry is
    // announced even when nothing moved.
    focus_current_list();
    announce_entry();
}

void Browser::move_next(int step) {
    switch (list_focus_) {
        case ListFocus::File:
            // At the last file every step only speaks.
            if (files_.count() == files_.index() + 1) {
                speech_.speak_text(phrases::kNoFurtherFile, 0);
            } else if (step == kLetterGroup) {
                file_list_down(true);
            } else if (step == kPage) {
                file_list_end();
            } else {
                file_list_down(false);
            }
            break;
        case ListFocus::Folder: {
            const int i = folders_.index();
            // A negative index is the parent or other-drives entry. Any step from there goes to
            // the first subfolder.
            int b = 0;  // from the parent entry: the first subfolder
            if (i >= 0) {
                if (step == kLetterGroup) {
                    b = folder_next_group();
                } else if (step == kPage) {
                    // Page down keeps the folder index and switches to the files when there are
                    // any.
                    b = i;
                    if (files_.count() <= 0)
                        speech_.speak_text(phrases::kNoFurtherFile, 0);
                    else
                        list_focus_ = ListFocus::File;
                } else {
                    b = i + 1;
                }
            }
            // Example: with three subfolders, next from index 2 gives b = 3, past the last, so the
            // focus passes to the files.
            if (b > folders_.count() - 1) {
                // Past the last subfolder: the files, if there are any.
                if (files_.count() <= 0)
                    speech_.speak_text(phrases::kNoFurtherFile, 0);
                else
                    list_focus_ = ListFocus::File;
            } else {
                folders_.set_index(b);
            }
            break;
        }
        default:
            if (drive_index_ + 1 >= drives_.count())
                speech_.speak_text(phrases::kNoFurtherDrive, 0);
            else
                ++drive_index_;
            break;
    }
    focus_current_list();
    announce_entry();
}

void Browser::announce_entry() {
    using platform::EntryKind;
    EntryKind kind = EntryKind::File;
    std::string name;
    bool marked = false;
    if (list_focus_ == ListFocus::Folder) {
        const int i = folders_.index();
        name = speech::last_path_part(folders_.item(i));
        if (i == -1) {
            kind = EntryKind::ParentFolder;
            // Index -1 is the entry that leads to the drive level, whatever item(-1) holds.
            name = "andere Laufwerke";
        } else {
            // Any index below -1 is the parent entry.
            kind = i < -1 ? EntryKind::ParentFolder : EntryKind::Folder;
        }
    } else if (list_focus_ == ListFocus::Drive) {
        kind = EntryKind::Drive;
        name = drives_.item(drive_index_);
    } else {
        name = files_.item(files_.index());
        marked = files_.selected(files_.index());
    }
    // The window is told about the entry before anything is spoken.
    events_.tell(platform::CurrentEntry{kind, name});

    if (kind == EntryKind::ParentFolder) {
        speech_.speak_text(phrases::kParentFolder, 0);
        speech_.parse_text(name, detail_level_);
    } else if (kind == EntryKind::Folder) {
        speech_.speak_text(phrases::kFolder, 0);
        speech_.parse_text(name, detail_level_);
    } else if (kind == EntryKind::Drive) {
        speech_.speak_text(phrases::kDrive, 0);
        // Only the drive name's first character is spoken, at level 1 or higher.
        speech_.speak_text(first_character(name), detail_level_ == 0 ? 1 : detail_level_);
    } else if (files_.count() <= 0) {
        // The file list emptied under the device (its folder changed on disk).
        speech_.speak_text(phrases::kNoFile, 0);
    } else {
        speech_.parse_text(name, detail_level_);
        if (marked) speech_.speak_text(phrases::kIsMarked, 0);
    }
}

// The device lands on the first file when there are files. Otherwise it lands on the first
// subfolder or the parent entry. In the file case the folder index goes to the last subfolder, so
// moving up from the first file lands there.
void Browser::choose_list() {
    int folder_index;
    if (files_.count() <= 0) {
        list_focus_ = ListFocus::Folder;
        folder_index = folders_.count() > 0 ? 0 : parent_index();
    } else {
        list_focus_ = ListFocus::File;
        file_list_home();
        folder_index = last_folder_index();
    }
    folders_.set_index(folder_index);
    // The drive index follows the drive list's current index, or 0 when that is negative.
    drive_index_ = static_cast<std::uint8_t>(drives_.index() < 0 ? 0 : drives_.index());
}

void Browser::show_path() { events_.tell(platform::CurrentPath{files_.path()}); }

}  // namespace kivro::browser
