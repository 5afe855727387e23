// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One panel of a status bar. A text longer than the panel is drawn shortened
// with "…"; the whole text stays the label's text, and so its accessible name,
// and is its tooltip.
#include <QLabel>

namespace kivro::ui {

class StatusPanel : public QLabel {
public:
    explicit StatusPanel(QWidget* parent);
    void set_full_text(const QString& text);
    // What the panel draws at its present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect text_rect() const;
};

}  // namespace kivro::ui
