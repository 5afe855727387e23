// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/list_views.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <string>

namespace kivro::ui {

namespace {

// Takes the last path component after trailing slashes are dropped, so "/home/a/" shows as "a".
// The root "/" stays as it is, and a path with no slash is returned whole.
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
    // The first call after an attach (filled false) always refills. Later calls refill only when
    // the generation differs from the one recorded at the last refill.
    if (filled && g != 0 && g == shown) return false;
    shown = g;
    filled = true;
    return true;
}

}  // namespace

// --- AuswahlLaufwerk ----------------------------------------------------------

DriveListView::DriveListView(QWidget* parent) : QComboBox(parent) {
    // Only the user's choice: a change made by the program is no activation.
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (on_user_choose) on_user_choose(i);
    });
}

void DriveListView::attach(platform::DriveList& list) {
    list_ = &list;
    // Resetting filled_ forces a full refill for a newly attached list, even when its generation
    // equals the one shown before.
    filled_ = false;
    list.set_observer([this] { redraw(); });
    redraw();
}

void DriveListView::redraw() {
    if (!list_) return;
    const QSignalBlocker block(this);
    // The row count is compared too, so a list whose generation has not moved but whose size has
    // is still refilled.
    if (needs_rows(*list_, shown_generation_, filled_) || QComboBox::count() != list_->count()) {
        clear();
        for (int i = 0; i < list_->count(); ++i) addItem(QString::fromStdString(list_->item(i)));
    }
    // The current index is set on every redraw, even when no rows were rebuilt, so a redraw after
    // a rejected choice puts the drive in force back on show.
    setCurrentIndex(list_->index());
}

void DriveListView::showPopup() {
    // The handler runs before the popup opens, so a refresh it makes can reach the rows before the
    // user sees them.
    if (on_user_open_popup) on_user_open_popup();
    QComboBox::showPopup();
}

// --- AuswahlOrdner ------------------------------------------------------------

FolderListView::FolderListView(QWidget* parent) : QListWidget(parent) {
    // Programmatic row changes come from redraw under a signal blocker, so this only sees the
    // user's moves. Clearing on_open_folder_ lets the next redraw show the list's own index.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        on_open_folder_ = false;
        if (row >= 0 && on_user_select) on_user_select(index_of_row(row));
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (on_user_open) on_user_open(index_of_row(row(item)));
    });
}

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
    // Besides a new generation, a change in the number of ancestors or in the total row count also
    // forces a rebuild.
    if (needs_rows(*list_, shown_generation_, filled_) || depth != depth_ ||
        QListWidget::count() != depth + list_->count()) {
        clear();
        depth_ = depth;
        // Example: with /a/b open and item(-1..-3) being /a/b, /a and /, depth is 3. The root goes
        // to row 0 at level 1, /a/b to row 2 at level 3 marked open, and the subfolders start at
        // row 3 at level 4.
        for (int k = depth; k >= 1; --k) add_row(last_part(list_->item(-k)), depth - k + 1, k == 1);
        for (int i = 0; i < list_->count(); ++i) add_row(last_part(list_->item(i)), depth + 1, false);
    }
    const int row = current_row_for(list_->index());
    // The range check covers an index the rows do not hold.
    if (row >= 0 && row < QListWidget::count()) setCurrentRow(row);
}

void FolderListView::add_row(const QString& name, int level, bool open) {
    // Two spaces of indent per level below the root: level 3 gets four.
    auto* row = new QListWidgetItem(QString((level - 1) * 2, ' ') + name, this);
    row->setData(Qt::AccessibleTextRole, name);
    const QString where = QStringLiteral("Ebene ") + QString::number(level);
    row->setData(Qt::AccessibleDescriptionRole, open ? where + QStringLiteral(", geöffnet") : where);
}

int FolderListView::current_row_for(int index) {
    const std::string open = list_->item(-1);
    // A newly opened folder shows its own row as current. While it stays open, an index of 0 or
    // more, or below -2, ends that. Meanwhile -1 and -2 keep it, so the parent entry (-2) the
    // device stands on still appears on the open folder's row.
    if (open != open_folder_) {
        open_folder_ = open;
        on_open_folder_ = true;
    } else if (index >= 0 || index < -2) {
        on_open_folder_ = false;
    }
    return row_of_index(on_open_folder_ && index < 0 ? -1 : index);
}

void FolderListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter is consumed even with no current row, so it never reaches QListWidget's own key
        // handling.
        if (on_user_enter && currentRow() >= 0) on_user_enter(index_of_row(currentRow()));
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// --- AuswahlDatei -------------------------------------------------------------

FileListView::FileListView(QWidget* parent) : QListView(parent), model_(new FileListModel(this)) {
    // Every row is one line of the same font: the view never measures rows it
    // does not show.
    setUniformItemSizes(true);
    // Marks are drawn by the model from the list, not by Qt's selection; the selection model only
    // carries the current index.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // model_ already exists from the initializer list, so it gets its colours before the view is
    // given it.
    take_colours();
    setModel(model_);
}

void FileListView::attach(platform::FileList& list) {
    list_ = &list;
    model_->set_list_tells_marks(list.set_mark_observer([this](int first, int last) { model_->marks_changed(first, last); }));
    list.set_observer([this] { redraw(); });
    // following_list_ brackets the caret placement, so the currentChanged it causes is not
    // reported as the user's caret move.
    following_list_ = true;
    model_->attach(&list);
    show_caret();
    following_list_ = false;
}

void FileListView::redraw() {
    if (!list_) return;
    following_list_ = true;
    model_->sync();
    show_caret();
    following_list_ = false;
}

void FileListView::show_caret() {
    const int row = model_->caret();
    if (row < 0) return;
    const QModelIndex i = model_->index(row);
    // NoUpdate moves only the current index. The comparison first avoids a currentChanged when the
    // caret is already there.
    if (currentIndex() != i) selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    scrollTo(i);
}

void FileListView::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles) {
    // A mark or the caret never changes a row's size, so the rows need no new
    // layout (QListView would lay out all 100 000 again on each change), and a
    // range of rows is redrawn as the strip it covers on screen (the base view
    // would look at each of its rows).
    if (top_left == bottom_right) {
        // One row goes straight to QAbstractItemView, past QListView's override, so it avoids the
        // relayout as well.
        QAbstractItemView::dataChanged(top_left, bottom_right, roles);
        return;
    }
    // Rows off screen are clipped away; a range lying wholly outside the viewport repaints
    // nothing.
    const QRect strip = visualRect(top_left).united(visualRect(bottom_right)).intersected(viewport()->rect());
    if (!strip.isEmpty()) viewport()->update(strip);
}

void FileListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!following_list_ && current.isValid() && on_user_caret) on_user_caret(current.row());
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    const bool toggle = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    // The base handling runs first, so any caret move it reports comes before the mark toggle.
    QListView::mousePressEvent(event);
    if (toggle && at.isValid() && on_user_toggle_mark) on_user_toggle_mark(at.row());
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is ignored. Space with Shift, Alt or other combinations falls through to
    // QListView.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Space && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        if (currentIndex().isValid() && on_user_toggle_mark) on_user_toggle_mark(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListView::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        take_colours();
        // Every marked row and the caret use these colours, so the whole viewport is repainted.
        viewport()->update();
    }
}

void FileListView::take_colours() {
    QColor tint = palette().color(QPalette::Highlight);
    // An alpha of 60 out of 255 makes the caret's tint roughly a quarter as strong as a marked
    // row's highlight.
    tint.setAlpha(60);
    model_->set_colours(palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText), tint);
}

}  // namespace kivro::ui
