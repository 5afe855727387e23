/*
 * Drives the link's periodic tick: a precise Qt timer, started on construction, calls any handler
 * that has been set.
 */
#include "platform/qt/qt_tick_timer.h"

namespace kivro::platform::qt {

QtTickTimer::QtTickTimer() {
    timer_.setInterval(kIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (on_tick_) on_tick_();
    });
    timer_.start();
}

}  // namespace kivro::platform::qt
