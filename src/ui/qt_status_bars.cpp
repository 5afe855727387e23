#include "ui/qt_status_bars.h"

#include <QFrame>

#include <cstdlib>
#include <fstream>

namespace kivro::ui {

namespace {

QLabel* add_panel(QStatusBar* bar, const QString& name, int stretch) {
    auto* label = new QLabel(bar);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // Long paths must not widen the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(1);
    bar->addWidget(label, stretch);
    return label;
}

}  // namespace

QtStatusBars::QtStatusBars(QStatusBar* upper, QStatusBar* lower) {
    upper_.push_back(add_panel(upper, "StatusBar2_Panel1", 1));
    lower_.push_back(add_panel(lower, "StatusBar1_Panel1", 5));
    lower_.push_back(add_panel(lower, "StatusBar1_Panel2", 2));
    lower_.push_back(add_panel(lower, "StatusBar1_Panel3", 4));
    lower_[1]->setText(kDesignText);
    if (const char* log = std::getenv("KIVRO_STATUS_LOG")) log_path_ = log;
}

QLabel* QtStatusBars::panel(platform::Bar bar, int n) const {
    const auto& panels = bar == platform::Bar::Upper ? upper_ : lower_;
    if (n < 1 || n > static_cast<int>(panels.size())) return nullptr;
    return panels[n - 1];
}

void QtStatusBars::set_panel_text(platform::Bar bar, int n, const std::string& text) {
    QLabel* label = panel(bar, n);
    if (!label) return;
    label->setText(QString::fromStdString(text));
    if (!log_path_.empty()) {
        std::ofstream log(log_path_, std::ios::app);
        log << (bar == platform::Bar::Upper ? "StatusBar2." : "StatusBar1.") << n << '\t' << text << '\n';
    }
}

QString QtStatusBars::panel_text(platform::Bar bar, int n) const {
    const QLabel* label = panel(bar, n);
    return label ? label->text() : QString();
}

}  // namespace kivro::ui
