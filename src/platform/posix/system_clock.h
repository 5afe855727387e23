// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/event_pump.h"

namespace kivro::platform::posix {

// The local time of day, to the microsecond.
class SystemClock : public Clock {
public:
    double seconds_since_midnight() const override;
};

}  // namespace kivro::platform::posix
