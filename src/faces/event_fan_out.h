// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One session event told to several faces in turn: the window program's
// window and its echo on standard error, and the status log of either program.
#include <initializer_list>
#include <vector>

#include "platform/session_events.h"

namespace kivro::faces {

class EventFanOut : public platform::SessionEvents {
public:
    EventFanOut() = default;
    EventFanOut(std::initializer_list<platform::SessionEvents*> faces) : faces_(faces) {}
    void add(platform::SessionEvents& face) { faces_.push_back(&face); }

    void tell(const platform::SessionEvent& event) override {
        for (platform::SessionEvents* face : faces_) face->tell(event);
    }

private:
    std::vector<platform::SessionEvents*> faces_;
};

}  // namespace kivro::faces
