#pragma once
// The PC's link and speech modules on the in-process fake serial pair, with no
// device attached and the link down: enough for code that may speak a note
// or run the event processing, which then does nothing.
#include <string>

#include "link/serialcomm.h"
#include "link/zeitsteuerung.h"
#include "platform/status_bars.h"
#include "sim/fake_world.h"
#include "speech/sprachausgabe.h"

namespace kivro::fuzz {

struct NoStatusBars : platform::StatusBars {
    void set_panel_text(platform::Bar, int, const std::string&) override {}
};

struct PcParts {
    sim::FakeWorld world;
    settings::Options opt;
    link::LinkState state;
    link::Zeitsteuerung zeit{world.pump(), world.clock()};
    link::Serialcomm comm{world.pc_port(), zeit, opt, state};
    NoStatusBars bars;
    speech::Sprachausgabe speech{comm, bars};
};

}  // namespace kivro::fuzz
