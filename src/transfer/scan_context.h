// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a scan of the PC's files needs from the program (and nothing of the
// device): the event processing between two pieces and the time of day, the
// transfer options, and the user's request to quit.
#include "link/link_clock.h"
#include "link/stop_request.h"
#include "settings/options.h"

namespace kivro::transfer {

struct ScanContext {
    link::LinkClock& link_clock;
    const settings::Options& options;
    const link::StopRequest& stop;
};

}  // namespace kivro::transfer
