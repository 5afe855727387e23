// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals from outside as the window's own actions. Ctrl-C in the terminal
// (SIGINT) is a quit action like the button "Beenden": the main loop ends and
// the settings are stored. SIGTERM and SIGHUP (the system ends the session) are
// like closing the window: the program ends at once without storing. The
// handler only writes a byte to a pipe; the action runs in the event loop.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace kivro::app {

class StopSignals : public QObject {
public:
    StopSignals(std::function<void()> on_quit, std::function<void()> on_abort);
    ~StopSignals() override;

private:
    void on_readable();

    std::function<void()> on_quit_;
    std::function<void()> on_abort_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kivro::app
