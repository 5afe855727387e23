// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the transfers work with, handed in by the core: the channel to the
// device, the device's voice and the program's face, the event processing and
// the time of day, the transfer options, and the user's request to quit.
#include "link/channel.h"
#include "platform/session_events.h"
#include "speech/speech_output.h"
#include "transfer/scan_context.h"

namespace kivro::transfer {

struct TransferContext {
    link::Channel& channel;
    speech::SpeechOutput& speech;
    platform::SessionEvents& events;
    link::LinkClock& link_clock;
    const settings::Options& options;
    const link::StopRequest& stop;

    ScanContext scan() const { return {link_clock, options, stop}; }
};

}  // namespace kivro::transfer
