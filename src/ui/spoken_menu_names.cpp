// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/spoken_menu_names.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace kivro::ui {

namespace {

// The QAction property that holds the spoken name. Whether the property exists at all also decides
// whether the factory below makes a SpokenMenuEntry.
constexpr char kSpokenName[] = "kivro_spoken_name";

// The menu or menu bar that shows the entry.
QWidget* shown_in(const QAction* action) {
    // A null action, or one that no menu or menu bar shows, gives null.
    if (!action) return nullptr;
    for (QObject* o : action->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) return static_cast<QWidget*>(o);
    return nullptr;
}

// Reports a menu entry to accessibility under its spoken name. The action is held in a QPointer,
// so once the action is destroyed every method sees null and returns an empty answer.
class SpokenMenuEntry : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit SpokenMenuEntry(QAction* action) : action_(action) {}

    // The entry is invalid once its action is gone or no menu or menu bar shows it any more.
    bool isValid() const override { return action_ && shown_in(action_); }
    QObject* object() const override { return action_; }
    QWindow* window() const override {
        const QWidget* w = shown_in(action_);
        return w ? w->window()->windowHandle() : nullptr;
    }
    // The parent is the accessible object of the menu or menu bar that shows the entry.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(shown_in(action_)); }
    // An entry that opens a submenu has that submenu as its only child. Every other entry has no
    // children.
    int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && childCount() == 1 && child->object() == action_->menu() ? 0 : -1;
    }
    // Only the submenu can be hit, tested against its rectangle in the same screen coordinates
    // that rect() returns.
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* sub = child(0);
        return sub && sub->rect().contains(x, y) ? sub : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!action_) return {};
        switch (t) {
            // The spoken name replaces the caption. The entry has this object only because the
            // property is set, so this is not empty in practice.
            case QAccessible::Name: return spoken_name(action_);
            // The caption's mnemonic. For example, "&File" gives Alt+F.
            case QAccessible::Accelerator: return access_key();
            default: return {};
        }
    }
    // Names set through accessibility are ignored; the spoken name comes only from
    // set_spoken_name.
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        QWidget* w = shown_in(action_);
        QRect r;
        // actionGeometry is in the showing widget's own coordinates. An entry that is not laid out
        // gives an invalid rectangle, and rect() then returns an empty one.
        if (auto* menu = qobject_cast<QMenu*>(w)) r = menu->actionGeometry(action_);
        if (auto* bar = qobject_cast<QMenuBar*>(w)) r = bar->actionGeometry(action_);
        // Accessibility wants screen coordinates, so the top-left corner is mapped to global
        // coordinates and the size is kept.
        return w && r.isValid() ? QRect(w->mapToGlobal(r.topLeft()), r.size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QWidget* w = shown_in(action_);
        if (!action_ || !w) return s;
        // The entry counts as invisible when either its menu is hidden or the action itself is
        // hidden.
        s.invisible = !w->isVisible() || !action_->isVisible();
        s.disabled = !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        s.hasPopup = action_->menu() != nullptr;
        // Focused means this is the menu's highlighted entry.
        if (auto* menu = qobject_cast<QMenu*>(w)) s.focused = menu->activeAction() == action_;
        if (auto* bar = qobject_cast<QMenuBar*>(w)) s.focused = bar->activeAction() == action_;
        return s;
    }
    // Only the action interface is offered; every other interface type gets null.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        // A disabled entry offers no action. An enabled one offers exactly one: "show menu" if it
        // has a submenu, "press" otherwise.
        if (!action_ || !action_->isEnabled()) return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!action_ || !action_->isEnabled()) return;
        // A name that does not fit the kind of entry does nothing. For example, "press" on a
        // submenu entry neither triggers it nor opens it.
        if (name == pressAction() && !action_->menu()) {
            action_->trigger();
        } else if (name == showMenuAction() && action_->menu()) {
            // Opening a submenu is making its entry the active one.
            QWidget* w = shown_in(action_);
            if (auto* menu = qobject_cast<QMenu*>(w)) menu->setActiveAction(action_);
            if (auto* bar = qobject_cast<QMenuBar*>(w)) bar->setActiveAction(action_);
        }
    }
    // A key binding is returned only for the action this entry actually offers, and only when the
    // caption has a mnemonic.
    QStringList keyBindingsForAction(const QString& name) const override {
        const QString key = access_key();
        return actionNames().contains(name) && !key.isEmpty() ? QStringList{key} : QStringList{};
    }

private:
    QString access_key() const { return QKeySequence::mnemonic(action_->text()).toString(QKeySequence::NativeText); }

    QPointer<QAction> action_;
};

// Qt asks the installed factories whenever it needs an accessible object for an object. Returning
// null for anything else leaves those objects to Qt's own handling.
QAccessibleInterface* spoken_entry_factory(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String("QAction")) return nullptr;
    auto* action = qobject_cast<QAction*>(object);
    // An action without the property keeps Qt's default accessible object.
    if (!action || !action->property(kSpokenName).isValid()) return nullptr;
    return new SpokenMenuEntry(action);
}

}  // namespace

void set_spoken_name(QAction* action, const QString& name) {
    // The factory is installed once per process, on the first call. The function-local static
    // makes that one-time setup thread-safe.
    static const bool installed = [] {
        QAccessible::installFactory(spoken_entry_factory);
        return true;
    }();
    (void)installed;
    const QVariant before = action->property(kSpokenName);
    // Setting the same name again changes nothing and sends no event.
    if (before.isValid() && before.toString() == name) return;
    action->setProperty(kSpokenName, name);
    // When a name is set for the first time there is no event. Only a replaced name tells
    // accessibility clients that the name changed.
    if (!before.isValid()) return;
    QAccessibleEvent changed(action, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// A null action, or one never given a spoken name, gives an empty string.
QString spoken_name(const QAction* action) { return action ? action->property(kSpokenName).toString() : QString(); }

}  // namespace kivro::ui
