// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device's key command and the command codes it decodes into.
#include <cstdint>

#include "link/messages.h"
#include "platform/list_controls.h"

namespace kivro::browser {

using platform::ListFocus;

using link::KeyCommand;

inline constexpr std::uint8_t kThumb = 0x10;  // the left thumb key
inline constexpr std::uint8_t kBlank = 0x01;  // the blank key

// Bits of KeyCommand::code.
inline constexpr std::uint8_t kDot1 = 0x10, kDot2 = 0x20, kDot3 = 0x40, kDot7 = 0x80;
inline constexpr std::uint8_t kDot4 = 0x01, kDot5 = 0x02, kDot6 = 0x04, kDot8 = 0x08;

namespace cmd {
inline constexpr std::uint8_t kGreeting = 0;
inline constexpr std::uint8_t kDocumentReceived = 1;  // set by the session only
inline constexpr std::uint8_t kTypeCharacter = 2;
inline constexpr std::uint8_t kApplySelection = 3;
inline constexpr std::uint8_t kEnter = 4;
inline constexpr std::uint8_t kAnnounceEntry = 5;
inline constexpr std::uint8_t kPrevious = 6;
inline constexpr std::uint8_t kNext = 7;
inline constexpr std::uint8_t kAnnounceFolder = 8;
inline constexpr std::uint8_t kToggleMark = 10;
inline constexpr std::uint8_t kMarkAll = 11;
inline constexpr std::uint8_t kCopy = 12;
inline constexpr std::uint8_t kSave = 13;
inline constexpr std::uint8_t kFileInfo = 15;
inline constexpr std::uint8_t kStatus = 16;
inline constexpr std::uint8_t kDeleteCharacter = 20;
inline constexpr std::uint8_t kYes = 21;
inline constexpr std::uint8_t kNo = 22;
inline constexpr std::uint8_t kCancel = 23;
inline constexpr std::uint8_t kVersion = 24;
inline constexpr std::uint8_t kPageDown = 25;
inline constexpr std::uint8_t kPageUp = 26;
inline constexpr std::uint8_t kNextGroup = 27;
inline constexpr std::uint8_t kPreviousGroup = 28;
inline constexpr std::uint8_t kIgnored = 254;
inline constexpr std::uint8_t kInvalid = 255;
}  // namespace cmd

// The command a key command stands for, given how many characters are typed
// and which list the device is in. The first matching rule wins.
std::uint8_t decode_command(const KeyCommand& k, int typed_count, ListFocus list_focus);

}  // namespace kivro::browser
