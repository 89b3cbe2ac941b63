#include "sim/SimWorld.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace varnel::sim {

SimWorld::Micros SimWorld::toMicros(double seconds) { return Micros(std::llround(seconds * 1e6)); }

SimWorld::TaskId SimWorld::push(Micros when, bool timer, std::function<void()> work) {
    TaskId id = nextSeq_++;
    events_.push(Event{std::max(when, now_), timer, id, std::move(work)});
    return id;
}

SimWorld::TaskId SimWorld::after(double seconds, std::function<void()> work) {
    return push(now_ + toMicros(seconds), false, std::move(work));
}

void SimWorld::cancel(TaskId task) { cancelled_.insert(task); }

void SimWorld::every(double seconds, std::function<void()> work) {
    Micros period = std::max<Micros>(1, toMicros(seconds));
    scheduleTimer(now_ + period, period, std::make_shared<std::function<void()>>(std::move(work)));
}

void SimWorld::scheduleTimer(Micros when, Micros period, std::shared_ptr<std::function<void()>> work) {
    push(when, true, [this, when, period, work] {
        scheduleTimer(when + period, period, work);
        (*work)();
    });
}

void SimWorld::runFor(double seconds) {
    const Micros end = now_ + toMicros(seconds);
    while (!halted_ && !events_.empty() && events_.top().when <= end) {
        Event event = std::move(const_cast<Event&>(events_.top())); // popped at once; keys stay intact
        events_.pop();
        if (!cancelled_.empty() && cancelled_.erase(event.seq)) continue;
        now_ = std::max(now_, event.when); // work held up by a blocked loop runs late
        event.work();
    }
    if (!halted_) now_ = end;
}

} // namespace varnel::sim
