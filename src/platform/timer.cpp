#include "platform/timer.h"

namespace orvane {

Timer::Timer() {
    // The instrument's period is part of what the user chose; a coarse timer may drift by 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (on_tick)
            on_tick();
    });
}

void Timer::setEnabled(bool on) {
    if (on)
        timer_.start();
    else
        timer_.stop();
}

} // namespace orvane
