// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/status_announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kivro::ui {

namespace {

// Qt takes the role from the accessible object it makes the first time one is
// asked for, so the factory is in place before the first announcer exists.
QAccessibleInterface* notification_factory(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(StatusAnnouncer::staticMetaObject.className())) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

}  // namespace

StatusAnnouncer::StatusAnnouncer(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(notification_factory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("StatusAnnouncer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    hide();
}

void StatusAnnouncer::announce(const QString& text) {
    // Appearing is the news: hidden first, so that showing it again counts.
    hide();
    setAccessibleName(text);
    show();
}

}  // namespace kivro::ui
