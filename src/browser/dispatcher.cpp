// SPDX-License-Identifier: GPL-3.0-or-later
// The key commands of the device: decoding, the typed selection and the
// commands that only speak.
#include <string>

#include "browser/browser.h"
#include "charset/ansi_convert.h"
#include "charset/cp1252.h"
#include "phrases/phrases.h"

namespace kivro::browser {

namespace {

// A typed cell as the PC character it stands for (UTF-8).
std::string cell_text(std::uint8_t device_code) {
    // The device code becomes one CP1252 byte, and that byte becomes UTF-8. A cell above ASCII
    // therefore yields a multi-byte sequence.
    return charset::cp1252_to_utf8(std::string(1, static_cast<char>(charset::device_to_ansi(device_code))));
}

// The character table as the version command says it.
const char* table_announcement(settings::CharTable table) {
    switch (table) {
        case settings::CharTable::Ascii:
            return phrases::kTableAscii;
        case settings::CharTable::Utf8:
            return phrases::kTableUtf8;
        case settings::CharTable::Ansi:
            break;
    }
    // Ansi, and any value outside the enum, falls through to the ANSI phrase.
    return phrases::kTableAnsi;
}

}  // namespace

Browser::Browser(speech::SpeechOutput& speech, platform::SessionEvents& events, Lists lists,
                 const settings::Options& options, const bool& braille_input_on)
    : speech_(speech),
      events_(events),
      drives_(lists.drives),
      folders_(lists.folders),
      files_(lists.files),
      options_(options),
      braille_input_on_(braille_input_on) {}

// Each key command from the device is either forwarded to the braille keyboard or decoded and
// carried out.
void Browser::dispatch_command(const KeyCommand& key) {
    // Set before anything else, so answer_yes reads the blank flag of the yes command itself.
    space_flag_ = (key.flags & kBlank) != 0;
    // While braille input is on, every key except the empty greeting goes to the keyboard without
    // decoding. The greeting still reaches carry_out, which then announces the keyboard.
    if (braille_input_on_ && (key.code != 0 || key.flags != 0)) {
        if (keyboard_)
            keyboard_->type_braille_key(key.code, key.flags);
        else
            speech_.speak_text(phrases::kInvalidCommand, 0);
        return;
    }
    const std::uint8_t code = decode_command(key, typed_selection_.n, list_focus_);
    // Any other command resets the naming detail, so repeated announces only cycle through levels
    // when they come in an unbroken run.
    if (code != cmd::kAnnounceEntry && code != cmd::kAnnounceFolder) detail_level_ = 0;
    // Commands other than typing, applying and deleting discard the typed selection and clear the
    // box.
    if (code != cmd::kTypeCharacter && code != cmd::kApplySelection && code != cmd::kDeleteCharacter) {
        typed_selection_.n = 0;
        show_typed_selection();
    }
    carry_out(code, key);
}

void Browser::carry_out(std::uint8_t code, const KeyCommand& key) {
    // remembered becomes last_command_. Some cases replace the decoded code so that later commands
    // see a different history.
    std::uint8_t remembered = code;
    switch (code) {
        case cmd::kGreeting:
            if (braille_input_on_) {
                speech_.speak_text(phrases::kKeyboardOn, 0);
            } else {
                speech_.speak_text(phrases::kChooseFile, 0);
                announce_entry();
            }
            break;
        case cmd::kTypeCharacter: type_character(key.code); break;
        case cmd::kApplySelection: apply_typed_selection(); break;
        case cmd::kEnter: enter_entry(); break;
        case cmd::kAnnounceEntry:
            // Repeated announces step the level 1, 2, then 3, which resets to 0. A first announce
            // starts at 1.
            detail_level_ = last_command_ == cmd::kAnnounceEntry ? detail_level_ + 1 : 1;
            if (detail_level_ > 2) detail_level_ = 0;
            announce_entry();
            break;
        case cmd::kPrevious: move_previous(kOneEntry); break;
        case cmd::kNext: move_next(kOneEntry); break;
        case cmd::kAnnounceFolder: announce_folder(); break;
        case cmd::kToggleMark: toggle_mark(); break;
        case cmd::kMarkAll:
            // Every file is marked, then the total count is spoken followed by the marked phrase.
            mark_all(true);
            speech_.speak_file_count(files_.count());
            speech_.speak_text(phrases::kMarked, 0);
            break;
        case cmd::kCopy:
        case cmd::kSave:
            // Without the transfer a yes must not find a request to confirm.
            if (!run_copy(code == cmd::kCopy ? 0 : 1)) remembered = cmd::kInvalid;
            break;
        case cmd::kFileInfo:
            if (copy_)
                copy_->announce_file_info(files_.item(files_.index()));
            else
                speech_.speak_text(phrases::kInvalidCommand, 0);
            break;
        case cmd::kStatus:
            speech_.speak_text(phrases::kReceivingFromPc, 0);
            speech_.speak_text(phrases::kCancelWithCommand, 0);
            break;
        case cmd::kDeleteCharacter:
            delete_character();
            // Deleting is remembered as typing.
            remembered = cmd::kTypeCharacter;
            break;
        case cmd::kYes:
            answer_yes();
            // Zero, the greeting code, is stored, so a second yes finds no request to confirm.
            remembered = 0;
            break;
        case cmd::kNo:
        // No and cancel are themselves stored in last_command_, so a yes after them is answered as
        // invalid here.
        case cmd::kCancel: cancel_request(); break;
        case cmd::kVersion: announce_version(); break;
        case cmd::kPageDown: move_next(kPage); break;
        case cmd::kPageUp: move_previous(kPage); break;
        case cmd::kNextGroup: move_next(kLetterGroup); break;
        case cmd::kPreviousGroup: move_previous(kLetterGroup); break;
        case cmd::kIgnored: break;
        default: speech_.speak_text(phrases::kInvalidCommand, 0); break;
    }
    last_command_ = remembered;
}

void Browser::type_character(std::uint8_t cell) {
    auto& t = typed_selection_;
    // The cell is stored through braille_to_char at slot n. The count stops growing at kMax (99).
    t.cells[t.n] = charset::braille_to_char(cell);
    if (t.n < TypedSelection::kMax) ++t.n;
    show_typed_selection();
    // The selection phrase introduces only the first character.
    if (t.n == 1) speech_.speak_text(phrases::kSelection, 0);
    // The newest character is spoken with mode 1.
    speech_.speak_text(cell_text(t.cells[t.n - 1]), 1);
}

void Browser::apply_typed_selection() {
    // The text is built before the count is cleared, because typed_text reads cells up to n.
    const bool ok = apply_mask_or_drive(typed_text());
    typed_selection_.n = 0;
    show_typed_selection();
    if (ok) {
        // On success the list is chosen and focused, all marks are cleared, and the number of
        // files found is spoken.
        choose_list();
        focus_current_list();
        mark_all(false);
        speech_.speak_file_count(files_.count());
        speech_.speak_text(phrases::kFound, 0);
    } else {
        speech_.speak_text(phrases::kInvalidSelection, 0);
    }
    // The entry is announced in both cases, so the user hears where they stand.
    announce_entry();
}

void Browser::delete_character() {
    auto& t = typed_selection_;
    // With nothing typed, only the line-start phrase is spoken.
    if (t.n == 0) {
        speech_.speak_text(phrases::kLineStart, 0);
        return;
    }
    --t.n;
    show_typed_selection();
    // The removed character is spoken before its slot is zeroed.
    speech_.speak_text(cell_text(t.cells[t.n]), 1);
    speech_.speak_text(phrases::kDeleted, 0);
    t.cells[t.n] = 0;
}

void Browser::announce_folder() {
    // Unlike announce_entry, a first folder announce starts at level 0. Repeats go 1, 2, then back
    // to 0.
    detail_level_ = last_command_ == cmd::kAnnounceFolder ? detail_level_ + 1 : 0;
    if (detail_level_ > 2) detail_level_ = 0;
    speech_.speak_text(phrases::kFolder, 0);
    speech_.parse_text(files_.path(), detail_level_);
}

void Browser::announce_version() {
    speech_.speak_text(phrases::version_phrase(), 0);
    speech_.speak_text(phrases::kSettingsPort, 0);
    // After the version, the port number from the options is spoken, then the character table,
    // then the binary or text mode.
    speech_.speak_number(options_.com_num, 0);
    speech_.speak_text(table_announcement(options_.char_table()), 0);
    speech_.speak_text(options_.switch_binary ? phrases::kBinaryMode : phrases::kTextMode, 0);
}

// mode 0 copies and 1 saves, the same numbering answer_yes uses.
bool Browser::run_copy(int mode) {
    if (!copy_) {
        speech_.speak_text(phrases::kInvalidCommand, 0);
        return false;
    }
    // Whatever the request says, the answer comes as yes, no or cancel.
    (void)copy_->request_copy(mode);
    // True lets carry_out remember the copy or save, so the next yes can confirm it.
    return true;
}

void Browser::answer_yes() {
    // It confirms only right after a copy or save request. The mode comes from that request, and
    // space_flag_ is the blank state of the yes key.
    if (copy_ && (last_command_ == cmd::kCopy || last_command_ == cmd::kSave))
        (void)copy_->carry_out_copy(last_command_ == cmd::kCopy ? 0 : 1, space_flag_);
    else
        speech_.speak_text(phrases::kInvalidCommandHere, 0);
}

void Browser::cancel_request() {
    // Cancelled is spoken only right after a copy or save request. Otherwise the command is
    // invalid.
    speech_.speak_text(
        last_command_ == cmd::kCopy || last_command_ == cmd::kSave ? phrases::kCancelled : phrases::kInvalidCommand, 0);
}

}  // namespace kivro::browser
