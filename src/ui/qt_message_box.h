#pragma once
#include <QWidget>

#include "platform/message_box.h"

namespace kivro::ui {

// A modal warning over the main window with one OK button.
class QtMessageBox : public platform::MessageBox {
public:
    explicit QtMessageBox(QWidget* parent) : parent_(parent) {}
    void show_ok(const std::string& text) override;

private:
    QWidget* parent_;
};

}  // namespace kivro::ui
