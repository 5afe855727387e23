// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

#include "ui/help_text.h"
#include "ui/layout_math.h"

namespace kivro::ui {

namespace {

int px_x(const QWidget* w, double twips) { return static_cast<int>(std::lround(twips_to_px(twips, w->logicalDpiX()))); }
int px_y(const QWidget* w, double twips) { return static_cast<int>(std::lround(twips_to_px(twips, w->logicalDpiY()))); }

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Tests and screen-reader scripts find the window by this name.
    setObjectName(QStringLiteral("Form_Help"));
    setWindowTitle(QStringLiteral("Hilfe"));
    text_box_ = new QPlainTextEdit(this);
    text_box_->setObjectName(QStringLiteral("Text1"));
    text_box_->setReadOnly(true);
    // Keyboard users move through the text with the caret.
    text_box_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    text_box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QString text = QString::fromStdString(help_text());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_box_->setPlainText(text);
    text_box_->installEventFilter(this);
    text_box_->move(px_x(this, 120), px_y(this, 120));
    resize(readable_size());
}

QSize HelpWindow::readable_size() const {
    // About 80 characters a line and 30 lines of the text box's font, around
    // it the margins the resize handler keeps; never more than most of the
    // screen.
    const QFontMetrics metrics(text_box_->font());
    QSize size(metrics.averageCharWidth() * 80 + text_box_->verticalScrollBar()->sizeHint().width() +
                   2 * text_box_->frameWidth() + px_x(this, 300),
               metrics.lineSpacing() * 30 + 2 * text_box_->frameWidth() + px_y(this, 1000));
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 0.9);
    return size;
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_box_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_text_box();
}

void HelpWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Restored from the task bar: fit the box to the window again.
    if (event->type() == QEvent::WindowStateChange) fit_text_box();
}

void HelpWindow::fit_text_box() {
    if (isMinimized()) return;
    const TwipSize box = help_text_size(px_to_twips(width(), logicalDpiX()), px_to_twips(height(), logicalDpiY()));
    text_box_->resize(px_x(this, box.width), px_y(this, box.height));
}

}  // namespace kivro::ui
