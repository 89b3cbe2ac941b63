#include "linux/QtMainQueue.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include <QTimerEvent>

namespace varnel::linux_platform {

Steady SystemClock::now() const {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return Steady{double(t.tv_sec) + double(t.tv_nsec) / 1e9};
}

Instant SystemClock::wall() const {
    using namespace std::chrono;
    return Instant{duration<double>(system_clock::now().time_since_epoch()).count()};
}

int QtMainQueue::milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return int(std::lround(std::min(seconds, 86400.0 * 7) * 1000));
}

MainQueue::TaskId QtMainQueue::after(double seconds, std::function<void()> work) {
    int id = startTimer(milliseconds(seconds), Qt::PreciseTimer);
    if (id == 0) return 0;
    TaskId task = ++nextTask_;
    timers_[id] = Timer{task, false, std::move(work)};
    return task;
}

void QtMainQueue::cancel(TaskId task) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.task == task && !it->second.repeats) {
            killTimer(it->first);
            timers_.erase(it);
            return;
        }
}

void QtMainQueue::every(double seconds, std::function<void()> work) {
    int id = startTimer(std::max(1, milliseconds(seconds)), Qt::CoarseTimer);
    if (id != 0) timers_[id] = Timer{++nextTask_, true, std::move(work)};
}

void QtMainQueue::timerEvent(QTimerEvent* event) {
    auto it = timers_.find(event->timerId());
    if (it == timers_.end()) return;
    if (it->second.repeats) {
        // Repeating timers are never removed, so the entry outlives the call.
        if (it->second.work) it->second.work();
        return;
    }
    auto work = std::move(it->second.work);
    killTimer(it->first);
    timers_.erase(it);
    if (work) work();
}

} // namespace varnel::linux_platform
