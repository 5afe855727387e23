// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/status_echo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "faces/panel_texts.h"

namespace kivro::app {

void say_line(std::FILE* out, bool journal, int priority, const std::string& line) {
    if (journal)
        std::fprintf(out, "<%d>kivrolink: %s\n", priority, line.c_str());
    else
        std::fprintf(out, "kivrolink: %s\n", line.c_str());
    std::fflush(out);
}

// JOURNAL_STREAM holds "device:inode" of the stream the journal handed over; it only counts when
// standard error still is that stream, so a redirect to a file or terminal gives plain lines.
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

void StatusEcho::say_other(const std::string& status) {
    // Without every_status, other statuses are never written, and last_other_ is kept empty.
    if (!options_.every_status) {
        last_other_.clear();
        return;
    }
    // The same status told twice in a row is written once.
    if (status != last_other_) say(kInfo, status);
    last_other_ = status;
}

void StatusEcho::tell(const platform::SessionEvent& event) {
    using namespace platform;
    // The panels of the current entry and the path are the window's alone.
    const std::optional<std::string> status = faces::status_text(event);
    if (!status) return;
    if (std::holds_alternative<SettingsProblem>(event) || std::holds_alternative<ConvertersWithoutSandbox>(event)) {
        say(kWarning, *status);
    } else if (const auto* failed = std::get_if<PortFailed>(&event)) {
        // A failure is written when the state was not already a port failure or its text changed,
        // so repeated attempts on the same port with the same cause stay silent.
        if (link_ != Link::PortFailed || *status != port_failure_) say(kError, *status);
        link_ = Link::PortFailed;
        port_failure_ = *status;
        if (options_.every_status) {
            std::string message;
            for (const std::string& line : faces::port_failure_message(*failed))
                message += (message.empty() ? "" : " – ") + line;
            say(kError, message);
        }
    } else if (const auto* link = std::get_if<LinkStatus>(&event)) {
        switch (link->state) {
            case LinkState::Up:
                // Also told after every transfer; only the first time is news.
                if (link_ != Link::Up) say(kNotice, *status);
                link_ = Link::Up;
                break;
            case LinkState::Lost:
                // A port failure since has said why already.
                if (link_ == Link::Up) say(kWarning, "Verbindung verloren, PC wartet auf den kivro");
                link_ = Link::Unknown;
                break;
            case LinkState::Waiting: link_ = Link::Unknown; break;
        }
    } else if (std::holds_alternative<SendProgress>(event) || std::holds_alternative<ReceiveProgress>(event)) {
        // Progress is for the window's eyes.
    } else {
        // Returning skips the clear below, so say_other's memory of the last status survives.
        say_other(*status);
        return;
    }
    // Any event handled above forgets the last other status, so that status is written again if it
    // comes back afterwards.
    last_other_.clear();
}

}  // namespace kivro::app
