/*
 * Time-of-day waits that run event processing and allow for a wrap at midnight.
 */
#include "link/zeitsteuerung.h"

namespace kivro::link {

double seconds_between(double from, double to) {
    double d = to - from;
    // From 86399 to 1 gives -86398, plus 86400 makes 2.
    if (d < 0) d += 86400.0;
    return d;
}

void Zeitsteuerung::wait_seconds(double s) {
    const double start = clock_.seconds_since_midnight();
    while (seconds_between(start, clock_.seconds_since_midnight()) <= s) pump_.wait_events();
}

}  // namespace kivro::link
