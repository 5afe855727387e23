// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two status bars of the main window: StatusBar2 (one panel) above
// StatusBar1 (three panels: the current entry, the program's name, the status).
// A new status text is also announced to a screen reader (see StatusAnnouncer);
// the same text written again is not.
//
// Debugging aid: when the environment variable KIVRO_STATUS_LOG names a file,
// every panel text written is also appended to it as one line
// "StatusBar<n>.<panel>\t<text>", so that a test or a person can follow the
// link state from outside the program.
#include <QStatusBar>
#include <QString>

#include <string>
#include <vector>

#include "kivro_version.h"
#include "platform/status_bars.h"
#include "ui/status_announcer.h"
#include "ui/status_panel.h"

namespace kivro::ui {

class QtStatusBars : public platform::StatusBars {
public:
    // Fills the two bars with their panels.
    QtStatusBars(QStatusBar* upper, QStatusBar* lower);

    void set_panel_text(platform::Bar bar, int panel, const std::string& text) override;
    QString panel_text(platform::Bar bar, int panel) const;

    // The program and its version, in the lower bar's second panel.
    static constexpr const char* kDesignText = kProgramNameAndVersion;

private:
    StatusPanel* panel(platform::Bar bar, int panel) const;

    std::vector<StatusPanel*> upper_;
    std::vector<StatusPanel*> lower_;
    StatusAnnouncer* announcer_;
    std::string log_path_;
};

}  // namespace kivro::ui
