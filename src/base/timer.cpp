#include "base/timer.h"

#include <QPointer>

#include <algorithm>

namespace zel {

Timer::Timer(QObject* parent, int interval, bool enabled)
    : QObject(parent)
    , interval_(std::max(interval, 0))
    , enabled_(enabled)
{
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Fire);
    Apply();
}

void Timer::SetInterval(int interval)
{
    interval = std::max(interval, 0);
    if (interval == interval_)
        return;
    interval_ = interval;
    Apply();
}

void Timer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Apply();
}

void Timer::Apply()
{
    nextTickSet_ = false;
    timer_.setTimerType(Qt::CoarseTimer);
    if (enabled_ && interval_ > 0)
        timer_.start(std::max(interval_, FloorMs));
    else
        timer_.stop();
}

void Timer::SetNextTick(int ms)
{
    if (!enabled_ || interval_ <= 0)
        return;
    nextTickSet_ = true;
    if (ms < 0) {
        timer_.stop();
        return;
    }
    // A tick that was asked for at a moment should come at that moment, not within the
    // few percent a coarse timer may drift.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(ms);
}

void Timer::Fire()
{
    if (ticking_)
        return;
    if (nextTickSet_)
        Apply(); // back to the interval unless the handler asks for another moment
    ticking_ = true;
    const QPointer<Timer> alive(this); // a handler may delete the timer's owner
    emit Tick();
    if (alive)
        ticking_ = false;
}

} // namespace zel
