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

class StatusEcho : public platform::StatusBars {
public:
    StatusEcho(platform::StatusBars& window, std::FILE* out) : window_(window), out_(out) {}

    void set_panel_text(platform::Bar bar, int panel, const std::string& text) override;

private:
    enum class Link { Unknown, PortFailed, Up };
    void say(const std::string& line);

    platform::StatusBars& window_;
    std::FILE* out_;
    Link link_ = Link::Unknown;
    std::string port_failure_;
};

}  // namespace kivro::app
