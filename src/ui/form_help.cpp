// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form_help.h"

#include <QKeyEvent>

#include <cmath>

#include "ui/help_text.h"
#include "ui/layout_math.h"

namespace kivro::ui {

namespace {

// Converts twips to whole pixels at the widget's own horizontal or vertical logical DPI, rounded
// to the nearest pixel.
int px_x(const QWidget* w, double twips) { return static_cast<int>(std::lround(twips_to_px(twips, w->logicalDpiX()))); }
int px_y(const QWidget* w, double twips) { return static_cast<int>(std::lround(twips_to_px(twips, w->logicalDpiY()))); }

}  // namespace

FormHelp::FormHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form_Help"));
    setWindowTitle(QStringLiteral("Hilfe"));
    text1_ = new QPlainTextEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setReadOnly(true);
    // Keyboard users move through the text with the caret.
    text1_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QString text = QString::fromStdString(help_text());
    // help_text() ends its lines in CR LF; the box is given LF only.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text1_->setPlainText(text);
    // The filter sees keys before the box does, so Esc can hide the window.
    text1_->installEventFilter(this);
    // Design layout in twips: the box sits 120 from the left and top edges and is 4455 x 2655
    // inside a 4680 x 3195 window. fit_text_box() works the box out again on every resize.
    text1_->setGeometry(px_x(this, 120), px_y(this, 120), px_x(this, 4455), px_y(this, 2655));
    resize(px_x(this, 4680), px_y(this, 3195));
}

bool FormHelp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text1_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        // The event is consumed so the box never gets the Esc. The window is only hidden and keeps
        // its text.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FormHelp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_text_box();
}

void FormHelp::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Restored from the task bar: fit the box to the window again.
    if (event->type() == QEvent::WindowStateChange) fit_text_box();
}

void FormHelp::fit_text_box() {
    // Nothing is fitted while the window is minimized; changeEvent() fits the box again on
    // restore.
    if (isMinimized()) return;
    const TwipSize box = help_text_size(px_to_twips(width(), logicalDpiX()), px_to_twips(height(), logicalDpiY()));
    text1_->resize(px_x(this, box.width), px_y(this, box.height));
}

}  // namespace kivro::ui
