#include "sim/SimWorld.h"

#include <algorithm>

namespace varnel::sim {

namespace {

// Puts `item` in a place of `list` that `free` names, or else at its end, and says where.
template <typename List, typename Item>
std::uint32_t place(List& list, std::vector<std::uint32_t>& free, Item&& item) {
    if (free.empty()) {
        list.push_back(std::forward<Item>(item));
        return std::uint32_t(list.size() - 1);
    }
    const std::uint32_t slot = free.back();
    free.pop_back();
    list[slot] = std::forward<Item>(item);
    return slot;
}

} // namespace

SimWorld::TaskId SimWorld::pushKey(Micros when, std::uint32_t slot, Kind kind) {
    const TaskId id = nextSeq_++;
    queue_.push_back(Key{std::max(when, now_), id, slot, kind});
    std::push_heap(queue_.begin(), queue_.end(), Later{});
    return id;
}

SimWorld::TaskId SimWorld::push(Micros when, QueuedWork work) {
    return pushKey(when, place(work_, freeSlots_, std::move(work)), Kind::work);
}

void SimWorld::repeat(Micros first, std::function<std::optional<Micros>()> work) {
    pushKey(first, place(repeats_, freeRepeats_, std::move(work)), Kind::repeat);
}

SimWorld::TaskId SimWorld::after(double seconds, std::function<void()> work) {
    return push(now_ + toMicros(seconds), QueuedWork(std::move(work)));
}

void SimWorld::cancel(TaskId task) {
    // Work still waiting is dropped now; its key stays queued and is skipped when it comes up.
    for (const Key& key : queue_)
        if (key.kind == Kind::work && key.seq == task) {
            work_[key.slot].reset();
            return;
        }
}

void SimWorld::every(double seconds, std::function<void()> work) {
    const Micros period = std::max<Micros>(1, toMicros(seconds));
    timers_.push_back(Timer{now_ + period, period, std::move(work)});
    pushKey(timers_.back().due, std::uint32_t(timers_.size() - 1), Kind::timer);
}

void SimWorld::popKey() {
    std::pop_heap(queue_.begin(), queue_.end(), Later{});
    queue_.pop_back();
}

void SimWorld::siftDown() {
    const std::size_t size = queue_.size();
    std::size_t at = 0;
    const Key moving = queue_[0];
    for (std::size_t child = 1; child < size; child = 2 * at + 1) {
        if (child + 1 < size && Later{}(queue_[child], queue_[child + 1])) ++child;
        if (!Later{}(moving, queue_[child])) break;
        queue_[at] = queue_[child];
        at = child;
    }
    queue_[at] = moving;
}

void SimWorld::runFor(double seconds) {
    const Micros end = now_ + toMicros(seconds);
    while (!halted_ && !queue_.empty() && queue_.front().when <= end) {
        const Key key = queue_.front();
        if (key.kind == Kind::timer) {
            popKey();
            Timer& timer = timers_[key.slot];
            now_ = std::max(now_, key.when); // a tick held up by a blocked loop runs late
            timer.due += timer.period;
            pushKey(timer.due, key.slot, Kind::timer);
            timer.work();
            continue;
        }
        if (key.kind == Kind::repeat) {
            now_ = std::max(now_, key.when);
            // The key stays first while its work runs: anything queued meanwhile comes later. It is then
            // moved on to the work's next moment in place.
            if (auto next = repeats_[key.slot]()) {
                queue_.front() = Key{std::max(*next, now_), nextSeq_++, key.slot, Kind::repeat};
                siftDown();
            } else {
                popKey();
                repeats_[key.slot] = nullptr;
                freeRepeats_.push_back(key.slot);
            }
            continue;
        }
        popKey();
        QueuedWork work = std::move(work_[key.slot]);
        freeSlots_.push_back(key.slot);
        if (!work) continue;             // cancelled
        now_ = std::max(now_, key.when); // work held up by a blocked loop runs late
        work();
    }
    if (!halted_) now_ = end;
}

} // namespace varnel::sim
