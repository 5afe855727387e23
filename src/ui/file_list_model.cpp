// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/file_list_model.h"

#include <algorithm>

namespace kivro::ui {

// The reset brackets every change of rows_, so views drop all they had of the old list. rows_ must
// be set before list_caret() runs, because it checks the caret against rows_. A null list leaves
// an empty model with caret -1 and filled_ false, so sync() returns at once.
void FileListModel::attach(platform::FileList* list) {
    beginResetModel();
    list_ = list;
    rows_ = list ? list->count() : 0;
    shown_generation_ = list ? list->generation() : 0;
    filled_ = list != nullptr;
    caret_ = list_caret();
    endResetModel();
}

void FileListModel::set_colours(const QColor& mark_bg, const QColor& mark_fg, const QColor& caret_bg) {
    mark_bg_ = mark_bg;
    mark_fg_ = mark_fg;
    caret_bg_ = caret_bg;
}

int FileListModel::list_caret() const {
    if (!list_) return -1;
    const int i = list_->index();
    return i >= 0 && i < rows_ ? i : -1;
}

// Any mismatch with the snapshot that attach() took means new rows, so the model is reset through
// attach(). Single rows are reported only while both the generation and the count still match.
void FileListModel::sync() {
    if (!list_) return;
    // Lists without generations (0) are taken as filled anew on every change.
    const std::uint64_t g = list_->generation();
    if (!filled_ || g == 0 || g != shown_generation_ || list_->count() != rows_) {
        attach(list_);
        return;
    }
    // Example: a caret moving from row 4 to row 5 reports rows 4 and 5. A caret moving from -1
    // (none) reports only the new row, since row_changed() ignores rows outside 0..rows_-1.
    const int c = list_caret();
    if (c != caret_) {
        const int old = caret_;
        caret_ = c;
        row_changed(old);
        row_changed(c);
    }
    // When the list gives no mark reports, every row's mark is taken as changed. On an empty list
    // the range 0..-1 is dropped by marks_changed().
    if (!list_tells_marks_) marks_changed(0, rows_ - 1);
}

void FileListModel::row_changed(int row) {
    if (row < 0 || row >= rows_) return;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {CaretRole, Qt::BackgroundRole});
}

// The range is clamped to existing rows: with 5 rows, (-3, 10) becomes 0..4. A range wholly
// outside the rows, or any range on an empty list, emits nothing.
void FileListModel::marks_changed(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows_ - 1);
    if (first > last) return;
    emit dataChanged(index(first), index(last),
                     {MarkRole, Qt::BackgroundRole, Qt::ForegroundRole, Qt::AccessibleDescriptionRole});
}

// A flat list: only the invisible root has rows.
int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // Between a change of the list and the next sync(), a view can ask for rows past rows_; they
    // get no data.
    if (!list_ || !index.isValid() || index.row() >= rows_) return {};
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(list_->item(row));
        case MarkRole: return list_->selected(row);
        case CaretRole: return row == caret_;
        case Qt::BackgroundRole:
            // A marked row under the caret gets the mark colour darkened by factor 125, so the
            // caret stays visible. An unmarked caret row gets the caret colour, and other rows get
            // the view's default.
            if (list_->selected(row)) return row == caret_ ? mark_bg_.darker(125) : mark_bg_;
            return row == caret_ ? QVariant(caret_bg_) : QVariant();
        case Qt::ForegroundRole: return list_->selected(row) ? QVariant(mark_fg_) : QVariant();
        case Qt::AccessibleDescriptionRole: return list_->selected(row) ? QStringLiteral("markiert") : QString();
        default: return {};
    }
}

}  // namespace kivro::ui
