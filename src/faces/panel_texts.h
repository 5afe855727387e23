// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words of the status bars for each session event, as the window shows
// them and the status log records them: the path bar ("Pfad: ..."), the
// current entry ("Auswahl: ..."), the status line ("Status: ..."), and the
// message of a port that will not open. Both faces take their texts from here,
// so that they say the same; nothing here needs Qt.
#include <optional>
#include <string>
#include <vector>

#include "platform/session_events.h"

namespace kivro::faces {

// The window's two status bars. Upper: StatusBar2 (one panel, the path);
// lower: StatusBar1 (the current entry, the program's name, the status).
enum class Bar { Upper, Lower };

struct PanelText {
    Bar bar = Bar::Lower;
    int panel = 3;  // counts from 1
    std::string text;
    bool operator==(const PanelText&) const = default;
};

// The status line's text without its "Status: ", for the events shown there.
std::optional<std::string> status_text(const platform::SessionEvent& event);
// The panel an event fills and its text; nothing for an event that only takes
// a message back (a port opened by its own device).
std::optional<PanelText> panel_text(const platform::SessionEvent& event);
// The lines of the message about a port that will not open: why between what
// failed and what to do.
std::vector<std::string> port_failure_message(const platform::PortFailed& failure);

}  // namespace kivro::faces
