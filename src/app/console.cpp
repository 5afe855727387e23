// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console.h"

#include <cstdlib>
#include <fstream>

#include "app/status_echo.h"

namespace kivro::app {

StatusLogFile::StatusLogFile() {
    // Read once, at construction. When the variable is unset or empty, `path_` stays empty and
    // nothing is logged.
    if (const char* log = std::getenv("KIVRO_STATUS_LOG")) path_ = log;
}

void StatusLogFile::set_panel_text(platform::Bar bar, int panel, const std::string& text) {
    if (path_.empty()) return;
    // Opened in append mode for each text and closed again, so every line is on disk at once.
    std::ofstream log(path_, std::ios::app);
    // The upper bar is written as StatusBar2, the other as StatusBar1.
    log << (bar == platform::Bar::Upper ? "StatusBar2." : "StatusBar1.") << panel << '\t' << text << '\n';
}

void ConsoleMessageBox::show_ok(const std::string& text) {
    std::string line = text;
    // Each CR LF becomes " – ", and a lone CR or LF stays. For example "Fehler\r\nPort" becomes
    // "Fehler – Port".
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " – ");
    say_line(out_, journal_, 3, line);
}

}  // namespace kivro::app
