// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program without a window has instead of the window's status bars
// and message box: lines on standard error.
#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "platform/status_bars.h"

namespace kivro::app {

// The status bars nobody sees. When the environment variable KIVRO_STATUS_LOG
// names a file, every panel text is appended to it as the window does
// ("StatusBar<n>.<panel>\t<text>"), so that the same tests and people follow
// both programs.
class StatusLogFile : public platform::StatusBars {
public:
    StatusLogFile();
    void set_panel_text(platform::Bar bar, int panel, const std::string& text) override;

private:
    std::string path_;
};

// The message box as one line on standard error; its lines are joined by
// a dash. Nothing to take back.
class ConsoleMessageBox : public platform::MessageBox {
public:
    ConsoleMessageBox(std::FILE* out, bool journal) : out_(out), journal_(journal) {}
    void show_ok(const std::string& text) override;
    void dismiss() override {}

private:
    std::FILE* out_;
    bool journal_;
};

}  // namespace kivro::app
