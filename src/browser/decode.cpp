// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/commands.h"

namespace kivro::browser {

// n is the number of typed characters. It only matters to the navigation rules and to the choice
// between Enter and applying the selection. list_focus only gates the file-info command.
std::uint8_t decode_command(const KeyCommand& k, int n, ListFocus list_focus) {
    const std::uint8_t K = k.code, F = k.flags;
    const bool T = (F & kThumb) != 0;
    // Dots 6, 3 and 3 6 navigate only while nothing is typed; then they type.
    const bool alone_untyped = F == 0 && n == 0;

    if (K == 0 && F == 0) return cmd::kGreeting;
    // A lone dot 7 or dot 8 with a nonzero extra byte is dropped rather than typed.
    if (F == 0 && k.extra != 0 && (K == kDot7 || K == kDot8)) return cmd::kIgnored;
    if (K == kDot6 && (T || alone_untyped)) return cmd::kNext;
    if (K == kDot3 && (T || alone_untyped)) return cmd::kPrevious;
    if (T && K == (kDot4 | kDot5)) return cmd::kNextGroup;
    if (T && K == (kDot1 | kDot2)) return cmd::kPreviousGroup;
    if (T && K == (kDot5 | kDot6)) return cmd::kPageDown;
    if (T && K == (kDot2 | kDot3)) return cmd::kPageUp;
    // With the thumb alone, dots 3 6 skip this rule and reach the toggle-mark rule further down.
    if (K == (kDot3 | kDot6) && (F == (kThumb | kBlank) || alone_untyped)) return cmd::kAnnounceEntry;
    // Every remaining key without flags, and the blank alone, types a character. So dots 3 and 6
    // type once a selection exists. Every rule below needs a flag.
    if (F == 0 || (K == 0 && F == kBlank)) return cmd::kTypeCharacter;
    if (T && K == (kDot1 | kDot7)) return cmd::kDeleteCharacter;
    // The thumb alone enters the current entry when nothing is typed, otherwise it applies the
    // typed mask or drive.
    if (T && K == 0) return n == 0 ? cmd::kEnter : cmd::kApplySelection;
    if (K == (kDot3 | kDot6) && F == kThumb) return cmd::kToggleMark;
    if (K == 119 && F == kThumb) return cmd::kMarkAll;  // dots 1 to 6
    if (T && K == 116) return cmd::kAnnounceFolder;     // v
    if (T && K == 80) return cmd::kCopy;                // k
    if (T && K == 97) return cmd::kSave;                // s
    if (T && K == 35) return cmd::kYes;                 // j
    if (T && K == 83) return cmd::kNo;                  // n
    if (T && K == 16) return cmd::kCancel;              // a
    // Outside the file list the same chord is invalid.
    if (T && K == 19 && list_focus == ListFocus::File) return cmd::kFileInfo;  // d
    if (T && K == 36) return cmd::kStatus;              // ? (dots 2 6)
    if (T && K == 244) return cmd::kVersion;            // V (dots 1 2 3 6 7)
    return cmd::kInvalid;
}

}  // namespace kivro::browser
