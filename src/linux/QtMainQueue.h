#pragma once

#include <functional>
#include <map>

#include <QObject>

#include "engine/Platform.h"

namespace varnel::linux_platform {

// The system's clocks. Durations are measured on CLOCK_BOOTTIME: monotonic, and counting the time the
// computer sleeps, as the wall clock does, so a pause still ends at the time of day it showed.
class SystemClock final : public Clock {
  public:
    Steady now() const override;
    Instant wall() const override;
};

// The main queue on Qt's event loop: delayed work and the repeating timer are Qt timers of this object.
// The repeating timer is coarse (it may drift by a few percent); it only paces the tick.
class QtMainQueue final : public QObject, public MainQueue {
  public:
    TaskId after(double seconds, std::function<void()> work) override;
    void cancel(TaskId task) override;
    void every(double seconds, std::function<void()> work) override;

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Timer {
        TaskId task = 0;
        bool repeats = false;
        std::function<void()> work;
    };
    static int milliseconds(double seconds);

    std::map<int, Timer> timers_; // by Qt's timer id
    TaskId nextTask_ = 0;
};

} // namespace varnel::linux_platform
