// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/status_echo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "link/status_texts.h"

namespace kivro::app {

namespace {
constexpr std::string_view kStatus = "Status: ";
constexpr std::string_view kPortFailed = "kein Zugriff auf ";
constexpr int kError = 3, kWarning = 4, kNotice = 5, kInfo = 6;
constexpr std::string_view kSettings = "Einstellungen";
}  // namespace

void say_line(std::FILE* out, bool journal, int priority, const std::string& line) {
    if (journal)
        std::fprintf(out, "<%d>kivrolink: %s\n", priority, line.c_str());
    else
        std::fprintf(out, "kivrolink: %s\n", line.c_str());
    std::fflush(out);
}

bool stderr_is_journal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return false;
    return std::string_view(stream) ==
           std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
               std::to_string(static_cast<unsigned long long>(st.st_ino));
}

void StatusEcho::say(int priority, const std::string& line) { say_line(out_, options_.journal, priority, line); }

void StatusEcho::set_panel_text(platform::Bar bar, int panel, const std::string& text) {
    window_.set_panel_text(bar, panel, text);
    if (bar != platform::Bar::Lower || panel != 3 || text.rfind(kStatus, 0) != 0) return;
    const std::string status = text.substr(kStatus.size());
    if (status.rfind(kSettings, 0) == 0) {
        say(kWarning, status);
    } else if (status.rfind(kPortFailed, 0) == 0) {
        if (link_ != Link::PortFailed || status != port_failure_) say(kError, status);
        link_ = Link::PortFailed;
        port_failure_ = status;
    } else if (status == link::kLinkUpStatus) {
        // Also said after every transfer; only the first time is news.
        if (link_ != Link::Up) say(kNotice, status);
        link_ = Link::Up;
    } else if (status == link::kWaitingStatus) {
        // Said after every handshake attempt that found no device.
        if (link_ == Link::Up) say(kWarning, "Verbindung verloren, PC wartet auf den kivro");
        link_ = Link::Unknown;
    } else if (options_.every_status && !status.ends_with('%')) {
        if (status != last_other_) say(kInfo, status);
        last_other_ = status;
        return;
    }
    last_other_.clear();
}

}  // namespace kivro::app
