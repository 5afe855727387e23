// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_identity.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace kivro::app {

void take_desktop_identity(QWidget& first_window) {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    // On X11 the windows' class is the application's name as it is when the
    // first native window is made (every later window takes the same); after
    // that the name goes back to the one a screen reader says.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QString::fromLatin1(kDesktopFileName));
    first_window.winId();
    QCoreApplication::setApplicationName(name);
    // An installed SVG alone gives no picture without Qt's svg module.
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(kDesktopFileName));
    if (icon.isNull() || icon.pixmap(48).isNull()) {
        // Several sizes: the window system takes those that fit its requests.
        icon = QIcon();
        for (const char* size : {"48", "128", "256"}) icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
    }
    QApplication::setWindowIcon(icon);
}

}  // namespace kivro::app
