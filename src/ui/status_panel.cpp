// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status_panel.h"

#include <QPainter>
#include <QStyle>

namespace kivro::ui {

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) {
    // A sunken panel frame around each status panel.
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Long paths must not widen the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // With the size hint ignored, the bar may shrink the panel; the minimum keeps at least one
    // pixel of it.
    setMinimumWidth(1);
    // Plain text, so a status that contains "<" is shown as written and not read as markup.
    setTextFormat(Qt::PlainText);
}

void StatusPanel::set_full_text(const QString& text) {
    setText(text);
    // The tooltip shows the whole text even when the panel draws it shortened.
    setToolTip(text);
}

QRect StatusPanel::text_rect() const {
    const int m = margin();
    // The margin is taken off each side, so eliding and drawing use the same area that QLabel
    // itself would draw in.
    return contentsRect().adjusted(m, m, -m, -m);
}

QString StatusPanel::shown_text() const {
    // Text wider than the area is cut at the right and ends in "…".
    return fontMetrics().elidedText(text(), Qt::ElideRight, text_rect().width());
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    // Only the frame is drawn by the base class. QLabel's own paintEvent is skipped, so the full
    // text is never drawn under the shortened one.
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, text_rect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

}  // namespace kivro::ui
