// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The channel's handshake taken from options that a test changes as it goes,
// as the core gives it from its own.
#include "link/channel.h"
#include "settings/options.h"

namespace kivro::test {

inline link::HandshakeSource handshake_of(const settings::Options& opt) {
    return [&opt] { return opt.sw_hs ? link::Handshake::Software : link::Handshake::Hardware; };
}

}  // namespace kivro::test
