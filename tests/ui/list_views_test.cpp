// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt views follow their lists: rows, the current entry, marks, and what a
// screen reader hears of the folder rows.
#include <QAccessible>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include "window_fixture.h"

namespace kivro::test {
namespace {

class TreeFolderList : public StubFolderList {
public:
    // /home/anna/Texte with two subfolders.
    std::string item(int i) const override {
        switch (i) {
            case -3: return "/home";
            case -2: return "/home/anna";
            case -1: return "/home/anna/Texte";
            case 0: return "/home/anna/Texte/Briefe";
            case 1: return "/home/anna/Texte/Rezepte";
            default: return {};
        }
    }
    int count() const override { return 2; }
    int index() const override { return idx; }
    int idx = -1;
};

QStringList widget_rows(const QListWidget& w) {
    QStringList r;
    for (int i = 0; i < w.count(); ++i) r << w.item(i)->text();
    return r;
}

TEST(ListViews, FolderViewShowsTheChainAndTheSubfolders) {
    TreeFolderList folders;
    ui::FolderListView view;
    view.attach(folders);
    EXPECT_EQ(widget_rows(view), (QStringList{"home", "  anna", "    Texte", "      Briefe", "      Rezepte"}));
    EXPECT_EQ(view.currentRow(), 2);  // -1: the open folder
    folders.idx = 1;
    view.redraw();
    EXPECT_EQ(view.currentRow(), 4);
}

// A folder list in memory whose open folder changes, telling its observer.
class MemoryFolderList : public platform::FolderList {
public:
    void set_observer(std::function<void()> f) override { observer_ = std::move(f); }
    std::string path() const override { return chain_.back(); }
    bool set_path(const std::string&) override { return false; }
    std::string item(int i) const override {
        const auto n = static_cast<int>(chain_.size());
        if (i < 0) return -i <= n ? chain_[static_cast<std::size_t>(n + i)] : std::string();
        return i < count() ? subfolders_[static_cast<std::size_t>(i)] : std::string();
    }
    int count() const override { return static_cast<int>(subfolders_.size()); }
    int index() const override { return index_; }
    void set_index(int i) override {
        index_ = i;
        if (observer_) observer_();
    }
    void refresh() override {
        if (observer_) observer_();
    }
    // Opens the last folder of `chain` (root first), as the device's enter
    // does: the open folder current first, then its parent entry.
    void open(std::vector<std::string> chain, std::vector<std::string> subfolders) {
        chain_ = std::move(chain);
        subfolders_ = std::move(subfolders);
        set_index(-1);
        set_index(chain_.size() > 1 ? -2 : -1);
    }

private:
    std::vector<std::string> chain_{"/"};
    std::vector<std::string> subfolders_;
    int index_ = -1;
    std::function<void()> observer_;
};

TEST(ListViews, FolderRowsAreHeardWithoutIndentAndWithTheirLevel) {
    MemoryFolderList folders;
    ui::FolderListView view;
    view.attach(folders);
    folders.open({"/", "/home", "/home/anna", "/home/anna/Texte"}, {"/home/anna/Texte/Briefe", "/home/anna/Texte/Rezepte"});
    EXPECT_EQ(widget_rows(view), (QStringList{"/", "  home", "    anna", "      Texte", "        Briefe", "        Rezepte"}))
        << "the indent stays on screen";
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const std::pair<const char*, const char*> heard[] = {
        {"/", "Ebene 1"},       {"home", "Ebene 2"},   {"anna", "Ebene 3"},
        {"Texte", "Ebene 4, geöffnet"}, {"Briefe", "Ebene 5"}, {"Rezepte", "Ebene 5"},
    };
    ASSERT_EQ(list->childCount(), 6);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        QAccessibleInterface* item = list->child(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), heard[row].first);
        EXPECT_EQ(item->text(QAccessible::Description).toStdString(), heard[row].second);
    }
}

// Once a folder is opened the device stands on its parent entry; the view
// shows the open folder as current until the entry moves or the PC user picks
// a row.
TEST(ListViews, AfterAFolderIsOpenedItsRowIsCurrentUntilTheEntryMoves) {
    MemoryFolderList folders;
    ui::FolderListView view;
    view.on_user_select = [&folders](int index) { folders.set_index(index); };
    view.attach(folders);
    const std::vector<std::string> texte{"/", "/home", "/home/anna", "/home/anna/Texte"};
    const std::vector<std::string> subs{"/home/anna/Texte/Briefe", "/home/anna/Texte/Rezepte"};
    auto current = [&view] { return view.currentItem() ? view.currentItem()->data(Qt::AccessibleTextRole).toString() : QString(); };

    folders.open(texte, subs);
    EXPECT_EQ(folders.index(), -2);
    EXPECT_EQ(current(), "Texte");
    folders.set_index(-2);  // moving up from the parent entry stays there
    EXPECT_EQ(current(), "Texte");
    folders.set_index(1);
    EXPECT_EQ(current(), "Rezepte");
    folders.set_index(-2);  // back up to the parent entry: its own row now
    EXPECT_EQ(current(), "anna");

    std::vector<std::string> rezepte = texte;
    rezepte.push_back("/home/anna/Texte/Rezepte");
    folders.open(rezepte, {});
    EXPECT_EQ(current(), "Rezepte");
    view.setCurrentRow(view.row_of_index(-2));  // the PC user picks the parent
    EXPECT_EQ(folders.index(), -2);
    folders.refresh();
    EXPECT_EQ(current(), "Texte") << "the user's row stays";
}

QStringList rows(const QAbstractItemView& v) {
    QStringList r;
    for (int i = 0; i < v.model()->rowCount(); ++i) r << v.model()->index(i, 0).data().toString();
    return r;
}

bool marked(const ui::FileListView& v, int row) {
    return v.model()->index(row, 0).data(ui::FileListModel::MarkRole).toBool();
}

TEST(ListViews, FileViewShowsMarksAndTheCaret) {
    StubFileList files({"a.kvr", "b.kvr", "c.txt"});
    ui::FileListView view;
    view.attach(files);
    EXPECT_EQ(rows(view), (QStringList{"a.kvr", "b.kvr", "c.txt"}));
    EXPECT_EQ(view.caret_row(), 0);
    files.set_selected(2, true);
    files.set_index(1);
    view.redraw();
    EXPECT_EQ(view.caret_row(), 1);
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_FALSE(marked(view, 1)) << "the caret is no mark";
    EXPECT_TRUE(marked(view, 2));
    EXPECT_TRUE(view.model()->index(1, 0).data(ui::FileListModel::CaretRole).toBool());
    EXPECT_EQ(view.model()->index(2, 0).data(Qt::AccessibleDescriptionRole).toString(), "markiert");
    files.set_names({"neu.kvr"});
    view.redraw();
    EXPECT_EQ(rows(view), QStringList{"neu.kvr"});
    EXPECT_FALSE(marked(view, 0));
}

// A big list in memory that counts what the view asks of it and tells which
// marks change, as the file-system list does.
class CountingFileList : public platform::FileList {
public:
    explicit CountingFileList(int n) : marks_(static_cast<std::size_t>(n), false), n_(n) {}
    void set_observer(std::function<void()> f) override { observer_ = std::move(f); }
    bool set_mark_observer(std::function<void(int, int)> f) override {
        marks_observer_ = std::move(f);
        return true;
    }
    std::uint64_t generation() const override { return generation_; }
    std::string path() const override { return "/viele"; }
    bool set_path(const std::string&) override { return true; }
    std::string pattern() const override { return "*.*"; }
    bool set_pattern(const std::string&) override { return true; }
    int count() const override { return n_; }
    std::string item(int i) const override {
        ++item_calls;
        return "datei" + std::to_string(i) + ".kvr";
    }
    int index() const override { return index_; }
    void set_index(int i) override {
        index_ = i;
        observer_();
    }
    bool selected(int i) const override {
        ++mark_calls;
        return marks_[static_cast<std::size_t>(i)];
    }
    void set_selected(int i, bool on) override {
        marks_[static_cast<std::size_t>(i)] = on;
        marks_observer_(i, i);
        observer_();
    }
    void set_all_selected(bool on) override {
        marks_.assign(marks_.size(), on);
        marks_observer_(0, n_ - 1);
        observer_();
    }
    void refresh() override {
        ++generation_;
        observer_();
    }
    mutable long item_calls = 0;
    mutable long mark_calls = 0;

private:
    std::vector<bool> marks_;
    int n_;
    int index_ = 0;
    std::uint64_t generation_ = 1;
    std::function<void()> observer_;
    std::function<void(int, int)> marks_observer_;
};

// With 100 000 files the view asks only about the rows it shows, and a move
// of the caret or a mark touches only the rows that changed.
TEST(ListViews, FileViewReadsOnlyTheRowsOnScreen) {
    constexpr int kFiles = 100000;
    CountingFileList files(kFiles);
    ui::FileListView view;
    view.resize(300, 400);
    view.attach(files);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.viewport()->repaint();
    EXPECT_LT(files.item_calls, 200) << "first showing";

    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    auto rows_told = [&changed] {
        long n = 0;
        for (const auto& args : changed)
            n += args.at(1).toModelIndex().row() - args.at(0).toModelIndex().row() + 1;
        return n;
    };
    for (int step : {1, 2, kFiles / 2, kFiles - 1}) {
        SCOPED_TRACE(step);
        files.item_calls = files.mark_calls = 0;
        changed.clear();
        files.set_index(step);
        view.viewport()->repaint();
        EXPECT_EQ(view.caret_row(), step);
        EXPECT_EQ(view.currentIndex().row(), step);
        EXPECT_EQ(rows_told(), 2) << "the old and the new caret row";
        EXPECT_LT(files.item_calls, 200);
        EXPECT_LT(files.mark_calls, 400);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.visualRect(view.currentIndex()))) << "scrolled to it";
    }

    changed.clear();
    files.set_selected(kFiles - 2, true);
    EXPECT_EQ(rows_told(), 1);
    EXPECT_TRUE(marked(view, kFiles - 2));

    files.item_calls = files.mark_calls = 0;
    changed.clear();
    files.set_all_selected(true);
    view.viewport()->repaint();
    EXPECT_EQ(changed.size(), 1) << "all marks at once: one notice";
    EXPECT_LT(files.mark_calls, 400);

    // Filled anew: the rows are counted, not read.
    files.item_calls = 0;
    files.refresh();
    view.viewport()->repaint();
    EXPECT_LT(files.item_calls, 200);
    EXPECT_EQ(view.model()->rowCount(), kFiles);
}

// A list that does not say which marks changed: every change may have touched
// any mark, so the view takes all rows as changed, in one notice.
TEST(ListViews, FileViewOverAListThatDoesNotTellItsMarks) {
    struct WithGenerations : StubFileList {
        using StubFileList::StubFileList;
        std::uint64_t generation() const override { return 1; }
    } files({"a.kvr", "b.kvr", "c.txt"});
    ui::FileListView view;
    view.attach(files);
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    files.set_selected(1, true);
    view.redraw();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed[0].at(1).toModelIndex().row(), 2);
    EXPECT_TRUE(marked(view, 1));
}

}  // namespace
}  // namespace kivro::test
