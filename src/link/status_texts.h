// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status line's texts for the state of the link. The program's echo on
// standard error recognises the link's changes by them.

namespace kivro::link {

inline constexpr const char* kLinkUpStatus = "Verbindung aktiv";
inline constexpr const char* kWaitingStatus = "PC wartet";

}  // namespace kivro::link
