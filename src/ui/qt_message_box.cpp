#include "ui/qt_message_box.h"

#include <QMessageBox>

namespace kivro::ui {

void QtMessageBox::show_ok(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox::warning(parent_, QStringLiteral("KivroLink"), shown, QMessageBox::Ok);
}

}  // namespace kivro::ui
