// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Debugging aid for both programs: when the environment variable
// KIVRO_STATUS_LOG names a file, every panel text the window shows (or would
// show) is appended to it as one line "StatusBar<n>.<panel>\t<text>", so that a
// test or a person can follow the link from outside the program.
#include <string>

#include "faces/panel_texts.h"
#include "platform/session_events.h"

namespace kivro::faces {

class StatusLog : public platform::SessionEvents {
public:
    // The file KIVRO_STATUS_LOG names; none when it is not set.
    StatusLog();
    explicit StatusLog(std::string path) : path_(std::move(path)) {}

    void tell(const platform::SessionEvent& event) override;

    // "StatusBar2.1\tPfad: /home/anna"
    static std::string line_of(const PanelText& text);

private:
    std::string path_;
};

}  // namespace kivro::faces
