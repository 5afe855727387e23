// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/qt_message_box.h"

namespace kivro::ui {

// Callers separate lines with "\r\n", which is changed to "\n" for QMessageBox. An open box is
// reused. When it closes, WA_DeleteOnClose deletes it and the QPointer turns null, so the next
// message builds a new box.
void QtMessageBox::show_ok(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("KivroLink"), shown, QMessageBox::Ok, parent_);
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setModal(false);
    } else {
        box_->setText(shown);
    }
    box_->show();
    box_->raise();
    box_->activateWindow();
}

// With WA_DeleteOnClose set, close also deletes the box. When none is open, box_ is null and
// nothing happens.
void QtMessageBox::dismiss() {
    if (box_) box_->close();
}

}  // namespace kivro::ui
