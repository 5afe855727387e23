// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells a screen reader about a new status text without taking the focus. A
// screen reader speaks a notification when it appears, but says nothing when
// the text of a label changes that does not have the focus. So each text is
// shown anew by this widget, which presents itself as a notification whose
// name is the text. It draws nothing and takes no room.
#include <QWidget>

namespace kivro::ui {

class StatusAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit StatusAnnouncer(QWidget* parent);
    void announce(const QString& text);
};

}  // namespace kivro::ui
