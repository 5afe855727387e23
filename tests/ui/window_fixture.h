// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on a core whose port is the in-process fake serial pair,
// with in-memory settings, stub lists, a recording message box and a port
// probe that answers from a table.
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/kivro_core.h"
#include "recording_platform.h"
#include "real_file_system.h"
#include "sim/device.h"
#include "sim/fake_world.h"
#include "ui/main_window.h"

namespace kivro::test {

class StubDriveList : public platform::DriveList {
public:
    void set_observer(std::function<void()>) override {}
    int count() const override { return 1; }
    std::string item(int) const override { return "c: /"; }
    int index() const override { return 0; }
    std::string drive() const override { return "c: /"; }
    bool set_drive(const std::string&) override { return true; }
    std::string current_folder_of(const std::string&) const override { return "/"; }
    void remember_folder(const std::string&) override {}
    void refresh() override {}
};

class StubFolderList : public platform::FolderList {
public:
    void set_observer(std::function<void()>) override {}
    std::string path() const override { return path_; }
    bool set_path(const std::string& p) override {
        path_ = p;
        return true;
    }
    std::string item(int i) const override { return i == -1 ? path_ : std::string(); }
    int count() const override { return 0; }
    int index() const override { return -1; }
    void set_index(int) override {}
    void refresh() override {}

private:
    std::string path_ = "/";
};

// The window's message box, recorded.
class RecordingMessageBox : public ui::MessageBox {
public:
    void show_ok(const std::string& text) override { shown.push_back(text); }
    void dismiss() override { ++dismissed; }
    std::vector<std::string> shown;
    int dismissed = 0;
};

struct WindowFixture : ::testing::Test {
    sim::FakeWorld world;
    RecordingMessageBox box;
    MemorySettingsStore store;
    StubDriveList drives;
    StubFolderList folders;
    StubFileList files{{"brief.kvr", "brief.kvi", "liste.txt"}};
    ui::MainWindow window;
    // The window's face with the recorded box in place of its own.
    ui::WindowFace face{window.qt_status_bars(), box};
    std::unique_ptr<core::KivroCore> core;
    RecordingKeyInjector keys;  // the braille keyboard types here

    // The probe: every number asked, in order, and the answers to give
    // (0 unless listed).
    std::vector<int> probed;
    std::map<int, platform::PortOpen> probe_results;

    WindowFixture() {
        core = std::make_unique<core::KivroCore>(core::PlatformBundle{world.pc_port(), world.pump(), world.clock(),
                                                                      face, store, drives, folders, files,
                                                                      real_file_system(), &keys});
        window.attach(*core, [this](int n) {
            probed.push_back(n);
            auto it = probe_results.find(n);
            return it == probe_results.end() ? platform::PortOpen::Ok : it->second;
        });
    }
    ~WindowFixture() override {
        window.hide();
        world.rethrow_device_error();
    }

    void open_menu(const char* name) { emit window.menu(QString::fromLatin1(name))->aboutToShow(); }
    QString caption(const char* menu) const { return window.menu(QString::fromLatin1(menu))->title(); }
    QAction* entry(const char* name) const { return window.action(QString::fromLatin1(name)); }
    QString status() const { return window.findChild<QLabel*>("StatusBar1_Panel3")->text(); }
};

}  // namespace kivro::test
