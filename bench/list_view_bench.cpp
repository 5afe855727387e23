// SPDX-License-Identifier: GPL-3.0-or-later
// The window's file list in a folder of 100 000 files: what one change costs
// the view, with the repaint that follows it (on Qt's offscreen platform, so
// the drawing is done but nothing is shown; Qt repaints the rows that the
// change marked dirty). Each of the view's changes must stay under its
// limit of CPU time; the program prints a verdict per change and exits with 1
// when one is slower. For comparison it also times the caret move of a list
// widget that holds every row as an item and compares every mark on each
// change, the way the view worked before; that one is not judged.
//
//   list_view_bench [--files N] [google-benchmark options]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "folder_of_files.h"
#include "platform/fs/fs_file_list.h"
#include "ui/list_views.h"
#include "judging_reporter.h"

namespace {

using namespace kivro;

int g_files = 100000;

// A folder of g_files empty files and the view on it, 600 pixels high.
struct World {
    std::string folder;
    std::unique_ptr<platform::fs::FsFileList> files;
    std::unique_ptr<ui::FileListView> view;

    World() {
        folder = bench::make_temp_folder("kivro-view-bench-XXXXXX");
        bench::fill_with_empty_files(folder, g_files);
        files = std::make_unique<platform::fs::FsFileList>(folder);
        view = std::make_unique<ui::FileListView>();
        view->resize(400, 600);
        view->attach(*files);
        view->show();
        QApplication::processEvents();
    }
    ~World() {
        view.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The repaint as the window system has it done: of the rows marked dirty.
    void repaint() { QApplication::processEvents(); }
};

// Made at the first benchmark, gone before the application object.
std::unique_ptr<World> g_world;

World& world() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

// The device's "next entry" in the middle of the list.
void BM_CaretOneDown(benchmark::State& s) {
    World& w = world();
    int i = g_files / 2;
    for (auto _ : s) {
        w.files->set_index(i == g_files / 2 ? ++i : --i);
        w.repaint();
    }
    s.counters["rows"] = w.view->model()->rowCount();
}

// "Page down" / "page up": the caret jumps from one end to the other and the
// view scrolls.
void BM_CaretJump(benchmark::State& s) {
    World& w = world();
    bool at_end = false;
    for (auto _ : s) {
        at_end = !at_end;
        w.files->set_index(at_end ? g_files - 1 : 0);
        w.repaint();
    }
}

void BM_ToggleMark(benchmark::State& s) {
    World& w = world();
    w.files->set_index(g_files / 2);
    for (auto _ : s) {
        w.files->set_selected(g_files / 2, !w.files->selected(g_files / 2));
        w.repaint();
    }
}

void BM_MarkAll(benchmark::State& s) {
    World& w = world();
    bool on = false;
    for (auto _ : s) {
        on = !on;
        w.files->set_all_selected(on);
        w.repaint();
    }
    w.files->set_all_selected(false);
}

// The list filled anew from the folder read a moment ago (as after a mask is
// applied): the list's own filtering plus the view's reset.
void BM_FillAnew(benchmark::State& s) {
    World& w = world();
    for (auto _ : s) {
        w.files->set_pattern("*.*");
        w.repaint();
    }
}

// For comparison: a widget with one item per file, going over every mark on
// each change, as before.
void BM_OldWidgetCaretOneDown(benchmark::State& s) {
    World& w = world();
    QListWidget widget;
    widget.setSelectionMode(QAbstractItemView::MultiSelection);
    widget.resize(400, 600);
    for (int i = 0; i < w.files->count(); ++i) widget.addItem(QString::fromStdString(w.files->item(i)));
    widget.show();
    QApplication::processEvents();
    int i = g_files / 2;
    for (auto _ : s) {
        w.files->set_index(i == g_files / 2 ? ++i : --i);
        for (int r = 0; r < w.files->count(); ++r) {
            QListWidgetItem* row = widget.item(r);
            if (row->isSelected() != w.files->selected(r)) row->setSelected(w.files->selected(r));
        }
        widget.setCurrentRow(i, QItemSelectionModel::NoUpdate);
        widget.scrollToItem(widget.item(i));
        QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::take_files_option(argc, argv, g_files);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Limits in ms of CPU time. A move or a mark is one step of the device
    // user's browsing and must leave the 50 ms tick nearly untouched (a jump
    // or all marks redraw every row on screen); filling anew includes the
    // list's own pass over every name and the one new layout of all rows.
    const std::map<std::string, double> limits{{"caret one down", 5.0},
                                               {"caret jump end to end", 5.0},
                                               {"toggle one mark", 5.0},
                                               {"mark all", 5.0},
                                               {"fill anew", 50.0}};
    const auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("caret one down", BM_CaretOneDown)->Unit(us);
    benchmark::RegisterBenchmark("caret jump end to end", BM_CaretJump)->Unit(us);
    benchmark::RegisterBenchmark("toggle one mark", BM_ToggleMark)->Unit(us);
    benchmark::RegisterBenchmark("mark all", BM_MarkAll)->Unit(us);
    benchmark::RegisterBenchmark("fill anew", BM_FillAnew)->Unit(us);
    benchmark::RegisterBenchmark("for comparison: widget, caret one down", BM_OldWidgetCaretOneDown)->Unit(us);

    JudgingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_world.reset();
    std::fflush(stdout);

    int slow = 0;
    std::printf("\nFile list view, folder of %d files, per change with its repaint:\n", g_files);
    std::printf("  %-42s %10s %10s %9s\n", "", "CPU", "wall", "limit");
    for (const auto& [name, t] : reporter.times) {
        const auto limit = limits.find(name);
        if (limit == limits.end()) {
            std::printf("  %-42s %7.3f ms %7.3f ms  (not judged)\n", name.c_str(), t.cpu_ms, t.wall_ms);
            continue;
        }
        const bool ok = t.cpu_ms < limit->second;
        slow += !ok;
        std::printf("  %-42s %7.3f ms %7.3f ms %6.1f ms  %s\n", name.c_str(), t.cpu_ms, t.wall_ms, limit->second,
                    ok ? "ok" : "TOO SLOW");
    }
    return slow ? 1 : 0;
}
