// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's face: every session event in its status bars (in the words of
// faces/panel_texts.h); a port that will not open also in a message box that
// holds nothing up, taken back once the port opens.
#include "platform/session_events.h"
#include "ui/message_box.h"
#include "ui/qt_status_bars.h"

namespace kivro::ui {

class WindowFace : public platform::SessionEvents {
public:
    WindowFace(QtStatusBars& bars, MessageBox& box) : bars_(bars), box_(box) {}
    void tell(const platform::SessionEvent& event) override;

private:
    QtStatusBars& bars_;
    MessageBox& box_;
};

}  // namespace kivro::ui
