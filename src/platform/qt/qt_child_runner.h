// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/child_process.h"
#include "platform/event_pump.h"

namespace kivro::platform::qt {

// Children through QProcess (QtCore only): the output is taken as it arrives
// and the wait sleeps in the event processing until the child writes, ends,
// or a deadline comes (its time limit, the next call of while_waiting). Each
// child leads a process group of its own, so that ending it also ends what it
// started.
class QtChildRunner : public ChildRunner {
public:
    explicit QtChildRunner(EventPump& pump) : pump_(pump) {}
    ChildResult run(const ChildRun& run) override;

private:
    EventPump& pump_;
};

}  // namespace kivro::platform::qt
