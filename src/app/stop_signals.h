// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Signals from outside as the program's own actions. For the window, Ctrl-C
// in the terminal (SIGINT) is a quit action like the button "Beenden": the
// main loop ends and the settings are stored. SIGTERM and SIGHUP (the system
// ends the session) are like closing the window: the program ends at once
// without storing. A program without a window gives each signal an action of
// its own. The handler only writes a byte to a pipe; the action runs in the
// event loop.
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <vector>

namespace kivro::app {

class StopSignals : public QObject {
public:
    struct Action {
        int signal;
        std::function<void()> run;
    };
    explicit StopSignals(std::vector<Action> actions);
    // The window's: SIGINT quits, SIGTERM and SIGHUP abort.
    StopSignals(std::function<void()> on_quit, std::function<void()> on_abort);
    ~StopSignals() override;

private:
    void on_readable();

    std::vector<Action> actions_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kivro::app
