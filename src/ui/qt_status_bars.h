// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two status bars of the main window: StatusBar2 (one panel) above
// StatusBar1 (three panels: the current entry, the program's name, the status).
// A new status text is also announced to a screen reader (see StatusAnnouncer);
// the same text written again is not.
#include <QStatusBar>
#include <QString>

#include <string>
#include <vector>

#include "faces/panel_texts.h"
#include "kivro_version.h"
#include "ui/status_announcer.h"
#include "ui/status_panel.h"

namespace kivro::ui {

class QtStatusBars {
public:
    // Fills the two bars with their panels.
    QtStatusBars(QStatusBar* upper, QStatusBar* lower);

    // `panel` counts from 1; texts are UTF-8.
    void set_panel_text(faces::Bar bar, int panel, const std::string& text);
    QString panel_text(faces::Bar bar, int panel) const;

    // The program and its version, in the lower bar's second panel.
    static constexpr const char* kDesignText = kProgramNameAndVersion;

private:
    StatusPanel* panel(faces::Bar bar, int panel) const;

    std::vector<StatusPanel*> upper_;
    std::vector<StatusPanel*> lower_;
    StatusAnnouncer* announcer_;
};

}  // namespace kivro::ui
