// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote file browser: the device user works the PC's drive, folder and
// file lists by key commands and hears every answer. For the device the folder
// list and the file list form one column (the parent entry, the subfolders,
// then the files); the drive list is a level of its own, reached through the
// top entry of a root folder.
//
// The browser keeps the open folder in the lists themselves (the file list's
// path is the folder every file operation works in); it never changes the
// process's working folder. Each drive's current folder is kept by the drive
// list.
#include <array>
#include <cstdint>
#include <string>

#include "browser/commands.h"
#include "keyboard/braille_keyboard.h"
#include "platform/list_controls.h"
#include "platform/session_events.h"
#include "settings/options.h"
#include "speech/speech_output.h"
#include "transfer/copy_commands.h"

namespace kivro::browser {

struct Lists {
    platform::DriveList& drives;    // AuswahlLaufwerk
    platform::FolderList& folders;  // AuswahlOrdner
    platform::FileList& files;      // AuswahlDatei
};

// What the device user has typed for a mask or a drive letter.
struct TypedSelection {
    static constexpr int kMax = 99;
    std::array<std::uint8_t, 101> cells{};  // device codes, in typing order
    std::int16_t n = 0;
};

enum Step { kOneEntry = 0, kLetterGroup = 1, kPage = 2 };

class Browser {
public:
    Browser(speech::SpeechOutput& speech, platform::SessionEvents& events, Lists lists,
            const settings::Options& options, const bool& braille_input_on);

    // Collaborators that may come later; without them their commands answer
    // "ungültiger Befehl".
    void set_view(platform::BrowserView* view) { view_ = view; }
    void set_copy_commands(transfer::CopyCommands* copy) { copy_ = copy; }
    void set_braille_keyboard(keyboard::BrailleKeyboard* keyboard) { keyboard_ = keyboard; }

    // --- The device session ---------------------------------------------------
    // Start-up: empty typed selection, the start folder, the current list, the
    // path line and the typed-selection box.
    void startup(const std::string& startpath);
    void on_connected() {
        last_command_ = 0;
        detail_level_ = 0;
    }
    void on_document_start() { last_command_ = cmd::kDocumentReceived; }
    void dispatch_command(const KeyCommand& key);

    // --- Where the device user stands ------------------------------------------
    ListFocus list_focus() const { return list_focus_; }
    // The device user is in `which` list now (the window's focus follows with
    // the next move).
    void set_list_focus(ListFocus which) { list_focus_ = which; }
    int drive_index() const { return drive_index_; }  // the drive the device points at
    const TypedSelection& typed_selection() const { return typed_selection_; }
    // Nothing typed (the box shows it).
    void clear_typed_selection();
    int detail_level() const { return detail_level_; }  // 0 to 2: how names are spoken
    std::uint8_t last_command() const { return last_command_; }
    bool space_flag() const { return space_flag_; }  // the blank key was held with the last command

    // --- Navigation and announcement ----------------------------------------
    void focus_list(ListFocus which);
    void focus_current_list() { focus_list(list_focus_); }
    // -2, or -1 when the open folder is a root.
    int parent_index() const;
    int first_folder_index() const;
    int last_folder_index() const;
    void move_previous(int step);
    void move_next(int step);
    void announce_entry();
    void choose_list();
    void show_path();

    // --- Selection, marks, folder and drive changes --------------------------
    std::string typed_text() const;  // UTF-8
    void show_typed_selection();
    bool apply_mask_or_drive(const std::string& text);
    bool go_to_folder(const std::string& path);
    bool change_drive(int index);
    void toggle_mark();
    void mark_all(bool value);
    void enter_entry();
    void open_folder_entry();

    // --- Events of the lists in the window ---------------------------------
    // The current drive changed: its current folder is opened.
    void drive_changed();
    // The open folder changed: the file list follows.
    void folder_changed();
    // A key pressed in the folder list; Enter (13) opens the current entry.
    void folder_key_press(int key);

private:
    void carry_out(std::uint8_t code, const KeyCommand& key);
    void type_character(std::uint8_t cell);
    void apply_typed_selection();
    void delete_character();
    void announce_folder();
    void announce_version();
    void answer_yes();
    void cancel_request();
    bool run_copy(int mode);

    // File list moves by one entry or a letter group.
    void file_list_up(bool group);
    void file_list_down(bool group);
    void file_list_home();
    void file_list_end();
    int folder_prev_group();
    int folder_next_group();
    std::string folder_initial(int i) const;
    std::string file_initial(int i) const;
    // The open folder could not be read: open the nearest folder above it
    // that still is there.
    void recover_open_folder();

    speech::SpeechOutput& speech_;
    platform::SessionEvents& events_;
    platform::DriveList& drives_;
    platform::FolderList& folders_;
    platform::FileList& files_;
    const settings::Options& options_;
    const bool& braille_input_on_;
    platform::BrowserView* view_ = nullptr;
    transfer::CopyCommands* copy_ = nullptr;
    keyboard::BrailleKeyboard* keyboard_ = nullptr;

    ListFocus list_focus_ = ListFocus::File;
    std::uint8_t drive_index_ = 0;
    TypedSelection typed_selection_;
    std::uint8_t detail_level_ = 0;
    std::uint8_t last_command_ = 0;
    bool space_flag_ = false;
};

}  // namespace kivro::browser
