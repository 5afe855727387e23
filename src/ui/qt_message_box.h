// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "ui/message_box.h"

namespace kivro::ui {

// A warning over the main window with one OK button. It does not hold the
// program up: show_ok returns at once and the main loop goes on (the box is
// information, and the user may pick another port while it is up; a box that
// nobody sees, as on a platform without a screen, blocks nothing). A second
// message replaces the text of a box still open.
class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
    void show_ok(const std::string& text) override;
    // Closes the box if it is open.
    void dismiss() override;
    // The box while it is open, else null.
    QMessageBox* box() const { return box_; }

private:
    QWidget* parent_;
    QPointer<QMessageBox> box_;
};

}  // namespace kivro::ui
