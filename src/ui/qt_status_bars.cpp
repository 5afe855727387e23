// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_status_bars.h"

namespace kivro::ui {

namespace {

// Makes a panel whose Qt parent is the bar, gives it an object name to find it by, and adds it
// with a stretch factor that sets its share of the bar's width.
StatusPanel* add_panel(QStatusBar* bar, const QString& name, int stretch) {
    auto* panel = new StatusPanel(bar);
    panel->setObjectName(name);
    bar->addWidget(panel, stretch);
    return panel;
}

}  // namespace

// The announcer is a child of the lower bar. The lower panels' stretch factors 5, 2 and 4 split
// that bar's width into eleven parts, about 45%, 18% and 36%.
QtStatusBars::QtStatusBars(QStatusBar* upper, QStatusBar* lower) : announcer_(new StatusAnnouncer(lower)) {
    upper_.push_back(add_panel(upper, "StatusBar2_Panel1", 1));
    lower_.push_back(add_panel(lower, "StatusBar1_Panel1", 5));
    lower_.push_back(add_panel(lower, "StatusBar1_Panel2", 2));
    lower_.push_back(add_panel(lower, "StatusBar1_Panel3", 4));
    // lower_[1] is lower panel 2.
    lower_[1]->set_full_text(QString::fromLatin1(kDesignText));
}

StatusPanel* QtStatusBars::panel(faces::Bar bar, int n) const {
    const auto& panels = bar == faces::Bar::Upper ? upper_ : lower_;
    // Panels count from 1, so n = 1 gives panels[0]. Zero, negative or past-the-end numbers give
    // null: the upper bar has one panel and the lower bar has three.
    if (n < 1 || n > static_cast<int>(panels.size())) return nullptr;
    return panels[n - 1];
}

void QtStatusBars::set_panel_text(faces::Bar bar, int n, const std::string& text) {
    StatusPanel* label = panel(bar, n);
    if (!label) return;
    const QString shown = QString::fromStdString(text);
    // Only lower panel 3 is announced. It is compared before set_full_text overwrites the old
    // text, so the same status written twice is spoken once.
    const bool news = bar == faces::Bar::Lower && n == 3 && shown != label->text();
    label->set_full_text(shown);
    if (news) announcer_->announce(shown);
}

QString QtStatusBars::panel_text(faces::Bar bar, int n) const {
    const StatusPanel* label = panel(bar, n);
    // An unknown bar or panel number reads as an empty string.
    return label ? label->text() : QString();
}

}  // namespace kivro::ui
