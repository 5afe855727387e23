// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/system_clock.h"

#include <ctime>

namespace kivro::platform::posix {

double SystemClock::seconds_since_midnight() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // For example, 13:05:07 plus 0.25 s gives 46800 + 300 + 7 + 0.25 = 47107.25; it follows local
    // time, so a daylight-saving change makes it jump.
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace kivro::platform::posix
