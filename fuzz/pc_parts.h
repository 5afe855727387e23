#pragma once
// What the analysis of a PC file needs from the program, on the in-process
// fake world with no device attached: the event processing, the time of day,
// the options and the stop request.
#include "link/stop_request.h"
#include "link/zeitsteuerung.h"
#include "settings/options.h"
#include "sim/fake_world.h"
#include "transfer/scan_context.h"

namespace kivro::fuzz {

struct PcParts {
    sim::FakeWorld world;
    settings::Options opt;
    link::StopRequest stop;
    link::Zeitsteuerung zeit{world.pump(), world.clock()};

    transfer::ScanContext scan() { return {zeit, opt, stop}; }
};

}  // namespace kivro::fuzz
