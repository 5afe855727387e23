// The Qt views follow their lists: rows, the current entry, marks.
#include <QListWidget>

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

QStringList rows(const QListWidget& w) {
    QStringList r;
    for (int i = 0; i < w.count(); ++i) r << w.item(i)->text();
    return r;
}

TEST(ListViews, FolderViewShowsTheChainAndTheSubfolders) {
    TreeFolderList folders;
    ui::FolderListView view;
    view.attach(folders);
    EXPECT_EQ(rows(view), (QStringList{"home", "  anna", "    Texte", "      Briefe", "      Rezepte"}));
    EXPECT_EQ(view.currentRow(), 2);  // -1: the open folder
    folders.idx = 1;
    view.redraw();
    EXPECT_EQ(view.currentRow(), 4);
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
    EXPECT_EQ(view.currentRow(), 1);
    EXPECT_FALSE(view.item(1)->isSelected()) << "the caret is no mark";
    EXPECT_TRUE(view.item(2)->isSelected());
    files.set_names({"neu.kvr"});
    view.redraw();
    EXPECT_EQ(rows(view), QStringList{"neu.kvr"});
    EXPECT_FALSE(view.item(0)->isSelected());
}

}  // namespace
}  // namespace kivro::test
