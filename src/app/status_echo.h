// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bars of the window, with what the status line says about the
// port and the link also written to standard error: a port that cannot be
// opened, the link coming up, the link lost, settings that cannot be read or
// stored. One line when the state changes, never one per handshake attempt.
#include <cstdio>
#include <string>

#include "platform/status_bars.h"

namespace kivro::app {

struct EchoOptions {
    // Without a window nobody sees the status line: every other status text
    // is written too, once each time it changes; only the progress of a
    // transfer ("empfangen: 10%") is left out.
    bool every_status = false;
    // Standard error goes to the system journal: each line begins with its
    // priority ("<3>" an error, "<4>" a warning, "<5>" a notice, "<6>" information).
    bool journal = false;
};

class StatusEcho : public platform::StatusBars {
public:
    StatusEcho(platform::StatusBars& window, std::FILE* out, EchoOptions options = {})
        : window_(window), out_(out), options_(options) {}

    void set_panel_text(platform::Bar bar, int panel, const std::string& text) override;

private:
    enum class Link { Unknown, PortFailed, Up };
    void say(int priority, const std::string& line);

    platform::StatusBars& window_;
    std::FILE* out_;
    EchoOptions options_;
    Link link_ = Link::Unknown;
    std::string port_failure_;
    std::string last_other_;
};

// One line "kivrolink: <line>" on `out`, with the journal's priority in front
// when `journal` is set.
void say_line(std::FILE* out, bool journal, int priority, const std::string& line);

// Whether standard error is the stream the system journal gave this process
// (JOURNAL_STREAM names its device and inode).
bool stderr_is_journal();

}  // namespace kivro::app
