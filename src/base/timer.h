#pragma once

#include <QObject>
#include <QTimer>

namespace zel {

// A form timer: ticks every Interval milliseconds while Enabled. Intervals below the
// platform's floor run at the floor, so a 1 ms timer means "as often as the system
// allows" without spinning a core. A tick never runs inside another tick of the same
// timer, even when its handler lets pending events run.
class Timer : public QObject {
    Q_OBJECT
public:
    static constexpr int FloorMs = 15;

    explicit Timer(QObject* parent = nullptr, int interval = 0, bool enabled = false);

    int Interval() const { return interval_; }
    // Interval 0 stops the ticks without clearing Enabled. Changing the interval of a
    // running timer starts its count again.
    void SetInterval(int interval);

    bool Enabled() const { return enabled_; }
    // Enabling starts the count from zero; enabling a running timer changes nothing.
    void SetEnabled(bool enabled);

    // For a handler that knows when its next work is due: the next tick of the enabled
    // timer comes `ms` from now (0: as soon as the event loop runs), or with a negative
    // value not until SetNextTick is called again; the ticks after it come at the
    // interval again. Does nothing while the timer is disabled or its interval is 0. So
    // a display timer sleeps while what it shows stays the same.
    void SetNextTick(int ms);

signals:
    void Tick();

private:
    void Apply();
    void Fire();

    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
    bool ticking_ = false;
    bool nextTickSet_ = false;
};

} // namespace zel
