// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session on standard error. For the window program, what its status line
// says about the port and the link, for whoever started it from a terminal: a
// port that cannot be opened, the link coming up, the link lost, settings that
// cannot be read or stored. One line when the state changes, never one per
// handshake attempt. Without a window this is the program's face.
#include <cstdio>
#include <string>

#include "platform/session_events.h"

namespace kivro::app {

struct EchoOptions {
    // Without a window nobody sees the status line nor the message box:
    // every other status is written too, once each time it changes (only the
    // progress of a transfer is left out), and the message as one line.
    bool every_status = false;
    // Standard error goes to the system journal: each line begins with its
    // priority ("<3>" an error, "<4>" a warning, "<5>" a notice, "<6>" information).
    bool journal = false;
};

class StatusEcho : public platform::SessionEvents {
public:
    StatusEcho(std::FILE* out, EchoOptions options = {}) : out_(out), options_(options) {}

    void tell(const platform::SessionEvent& event) override;

private:
    enum class Link { Unknown, PortFailed, Up };
    void say(int priority, const std::string& line);
    // Any other status: said once while it stays the same.
    void say_other(const std::string& status);

    std::FILE* out_;
    EchoOptions options_;
    Link link_ = Link::Unknown;
    std::string port_failure_;
    std::string last_other_;
};

// The journal's priorities of the lines.
inline constexpr int kError = 3, kWarning = 4, kNotice = 5, kInfo = 6;

// One line "kivrolink: <line>" on `out`, with the journal's priority in front
// when `journal` is set.
void say_line(std::FILE* out, bool journal, int priority, const std::string& line);

// Whether standard error is the stream the system journal gave this process
// (JOURNAL_STREAM names its device and inode).
bool stderr_is_journal();

}  // namespace kivro::app
