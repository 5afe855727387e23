// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rows of AuswahlDatei as a Qt model straight over the file list: a row's
// name, mark and caret are read from the list only when the view asks for that
// row, which it does for the rows it draws. A change is passed on as the rows
// it touches (a move of the caret: two rows; a mark: its row), so a folder of
// 100 000 files costs no more per move than one of ten.
#include <QAbstractListModel>
#include <QColor>

#include <cstdint>

#include "platform/list_controls.h"

namespace kivro::ui {

class FileListModel : public QAbstractListModel {
public:
    enum Role { MarkRole = Qt::UserRole + 1, CaretRole };

    explicit FileListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Shows `list` (nothing when null). The view passes the list's changes on
    // with sync() and marks_changed().
    void attach(platform::FileList* list);
    // The list changed: new rows when it was filled anew, else the caret and,
    // for a list that does not say which marks changed, every mark.
    void sync();
    // The marks of rows first to last changed.
    void marks_changed(int first, int last);
    // The list says which marks change (marks_changed() is told).
    void set_list_tells_marks(bool on) { list_tells_marks_ = on; }

    int caret() const { return caret_; }
    void set_colours(const QColor& mark_bg, const QColor& mark_fg, const QColor& caret_bg);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int list_caret() const;
    void row_changed(int row);

    platform::FileList* list_ = nullptr;
    int rows_ = 0;
    int caret_ = -1;
    std::uint64_t shown_generation_ = 0;
    bool filled_ = false;
    bool list_tells_marks_ = false;
    QColor mark_bg_, mark_fg_, caret_bg_;
};

}  // namespace kivro::ui
