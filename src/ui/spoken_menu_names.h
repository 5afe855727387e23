// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menu entries whose spoken name differs from their caption. Qt reads a menu
// entry's caption to a screen reader as it stands; for the entries given a
// spoken name here an accessible object of our own reports that name instead,
// and everything else (role, states, place, actions) as Qt's own does.
//
// The name must be set before anything asks for the entry's accessible object
// (Qt keeps the first object it made for an entry), so set it when the entry
// is created.
#include <QAction>
#include <QString>

namespace kivro::ui {

void set_spoken_name(QAction* action, const QString& name);
// Empty when the entry has none.
QString spoken_name(const QAction* action);

}  // namespace kivro::ui
