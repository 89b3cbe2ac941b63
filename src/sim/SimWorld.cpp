#include "sim/SimWorld.h"

#include <algorithm>

namespace varnel::sim {

SimWorld::TaskId SimWorld::pushKey(Micros when, std::uint32_t slot, bool timer) {
    const TaskId id = nextSeq_++;
    queue_.push_back(Key{std::max(when, now_), id, slot, timer});
    std::push_heap(queue_.begin(), queue_.end(), Later{});
    return id;
}

SimWorld::TaskId SimWorld::push(Micros when, QueuedWork work) {
    std::uint32_t slot;
    if (freeSlots_.empty()) {
        slot = std::uint32_t(work_.size());
        work_.push_back(std::move(work));
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        work_[slot] = std::move(work);
    }
    return pushKey(when, slot, false);
}

SimWorld::TaskId SimWorld::after(double seconds, std::function<void()> work) {
    return push(now_ + toMicros(seconds), QueuedWork(std::move(work)));
}

void SimWorld::cancel(TaskId task) {
    // Work still waiting is dropped now; its key stays queued and is skipped when it comes up.
    for (const Key& key : queue_)
        if (!key.timer && key.seq == task) {
            work_[key.slot].reset();
            return;
        }
}

void SimWorld::every(double seconds, std::function<void()> work) {
    const Micros period = std::max<Micros>(1, toMicros(seconds));
    timers_.push_back(Timer{now_ + period, period, std::move(work)});
    pushKey(timers_.back().due, std::uint32_t(timers_.size() - 1), true);
}

void SimWorld::runFor(double seconds) {
    const Micros end = now_ + toMicros(seconds);
    while (!halted_ && !queue_.empty() && queue_.front().when <= end) {
        const Key key = queue_.front();
        std::pop_heap(queue_.begin(), queue_.end(), Later{});
        queue_.pop_back();
        if (key.timer) {
            Timer& timer = timers_[key.slot];
            now_ = std::max(now_, key.when); // a tick held up by a blocked loop runs late
            timer.due += timer.period;
            pushKey(timer.due, key.slot, true);
            timer.work();
            continue;
        }
        QueuedWork work = std::move(work_[key.slot]);
        freeSlots_.push_back(key.slot);
        if (!work) continue;             // cancelled
        now_ = std::max(now_, key.when); // work held up by a blocked loop runs late
        work();
    }
    if (!halted_) now_ = end;
}

} // namespace varnel::sim
