// SPDX-License-Identifier: GPL-3.0-or-later
#include "faces/status_log.h"

#include <cstdlib>
#include <fstream>

namespace kivro::faces {

StatusLog::StatusLog() {
    // When the variable is not set, path_ stays empty and tell() writes nothing.
    if (const char* log = std::getenv("KIVRO_STATUS_LOG")) path_ = log;
}

std::string StatusLog::line_of(const PanelText& text) {
    return (text.bar == Bar::Upper ? "StatusBar2." : "StatusBar1.") + std::to_string(text.panel) + '\t' + text.text;
}

void StatusLog::tell(const platform::SessionEvent& event) {
    if (path_.empty()) return;
    const std::optional<PanelText> text = panel_text(event);
    if (!text) return;
    // The file is opened in append mode for each event and closed when the stream goes out of
    // scope, so each line reaches the file at once and lines already there are kept.
    std::ofstream log(path_, std::ios::app);
    log << line_of(*text) << '\n';
}

}  // namespace kivro::faces
