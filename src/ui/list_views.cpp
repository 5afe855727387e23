#include "ui/list_views.h"

#include <QSignalBlocker>

#include <string>
#include <vector>

namespace kivro::ui {

namespace {

QString last_part(const std::string& path) {
    const QString p = QString::fromStdString(path);
    if (p == QLatin1String("/")) return p;
    QString trimmed = p;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) trimmed.chop(1);
    const int slash = trimmed.lastIndexOf('/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// Lists without generations (0) are filled anew on every change.
bool needs_rows(const platform::ObservableList& list, std::uint64_t& shown, bool& filled) {
    const std::uint64_t g = list.generation();
    if (filled && g != 0 && g == shown) return false;
    shown = g;
    filled = true;
    return true;
}

}  // namespace

DriveListView::DriveListView(QWidget* parent) : QComboBox(parent) {}

void DriveListView::attach(platform::DriveList& list) {
    list_ = &list;
    filled_ = false;
    list.set_observer([this] { redraw(); });
    redraw();
}

void DriveListView::redraw() {
    if (!list_) return;
    const QSignalBlocker block(this);
    if (needs_rows(*list_, shown_generation_, filled_) || QComboBox::count() != list_->count()) {
        clear();
        for (int i = 0; i < list_->count(); ++i) addItem(QString::fromStdString(list_->item(i)));
    }
    setCurrentIndex(list_->index());
}

FolderListView::FolderListView(QWidget* parent) : QListWidget(parent) {}

void FolderListView::attach(platform::FolderList& list) {
    list_ = &list;
    filled_ = false;
    list.set_observer([this] { redraw(); });
    redraw();
}

void FolderListView::redraw() {
    if (!list_) return;
    const QSignalBlocker block(this);
    // item(-1) is the open folder, item(-2) its parent, ... up to the root.
    int depth = 0;
    while (!list_->item(-(depth + 1)).empty()) ++depth;
    if (needs_rows(*list_, shown_generation_, filled_) || QListWidget::count() != depth + list_->count()) {
        clear();
        for (int k = depth; k >= 1; --k) addItem(QString((depth - k) * 2, ' ') + last_part(list_->item(-k)));
        for (int i = 0; i < list_->count(); ++i) addItem(QString(depth * 2, ' ') + last_part(list_->item(i)));
    }
    // Index -1 is the open folder (the last of the chain), 0 the first subfolder.
    const int row = depth + list_->index();
    if (row >= 0 && row < QListWidget::count()) setCurrentRow(row);
}

FileListView::FileListView(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::MultiSelection);
}

void FileListView::attach(platform::FileList& list) {
    list_ = &list;
    filled_ = false;
    list.set_observer([this] { redraw(); });
    redraw();
}

void FileListView::redraw() {
    if (!list_) return;
    const QSignalBlocker block(this);
    if (needs_rows(*list_, shown_generation_, filled_) || QListWidget::count() != list_->count()) {
        clear();
        caret_ = -1;
        for (int i = 0; i < list_->count(); ++i) addItem(QString::fromStdString(list_->item(i)));
    }
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* row = item(i);
        if (row->isSelected() != list_->selected(i)) row->setSelected(list_->selected(i));
    }
    const int row = list_->index();
    if (row >= 0 && row < QListWidget::count()) {
        setCurrentRow(row, QItemSelectionModel::NoUpdate);
        scrollToItem(item(row));
    }
    show_caret(row);
}

void FileListView::show_caret(int row) {
    if (row == caret_) return;
    if (caret_ >= 0 && caret_ < QListWidget::count()) item(caret_)->setData(Qt::BackgroundRole, QVariant());
    caret_ = row >= 0 && row < QListWidget::count() ? row : -1;
    if (caret_ < 0) return;
    QColor tint = palette().color(QPalette::Highlight);
    tint.setAlpha(60);
    item(caret_)->setBackground(tint);
}

}  // namespace kivro::ui
