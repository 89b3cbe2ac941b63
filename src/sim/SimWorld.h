#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_set>
#include <vector>

#include "engine/Platform.h"

namespace varnel::sim {

// Virtual time and the main queue. Time is kept in whole microseconds so schedules never drift, and it
// moves only inside `runFor`.
class SimWorld final : public Clock, public MainQueue {
public:
    using Micros = std::int64_t;
    static Micros toMicros(double seconds);

    explicit SimWorld(Instant start) : startUnix_(start.unix) {}

    Instant now() const override { return Instant{startUnix_ + double(now_) / 1e6}; }
    Micros nowMicros() const { return now_; }
    void setStart(Instant start) { startUnix_ = start.unix; }

    TaskId after(double seconds, std::function<void()> work) override;
    void cancel(TaskId task) override;
    void every(double seconds, std::function<void()> work) override;

    // Radio deliveries: at the same moment as a timer tick they run first.
    TaskId at(Micros when, std::function<void()> work) { return push(when, false, std::move(work)); }

    // Runs everything due within the next `seconds`, then leaves the clock at the end of that span.
    void runFor(double seconds);
    // The main loop is blocked for `seconds`: the clock moves on and work falls due without running.
    void block(double seconds) { now_ += toMicros(seconds); }
    // Stops `runFor` after the event that is running now.
    void halt() { halted_ = true; }
    bool halted() const { return halted_; }

private:
    struct Event {
        Micros when;
        bool timer; // the repeating timer runs after other work due at the same moment
        TaskId seq;
        std::function<void()> work;
    };
    struct Later {
        bool operator()(const Event& a, const Event& b) const {
            if (a.when != b.when) return a.when > b.when;
            if (a.timer != b.timer) return a.timer;
            return a.seq > b.seq;
        }
    };
    TaskId push(Micros when, bool timer, std::function<void()> work);
    void scheduleTimer(Micros when, Micros period, std::shared_ptr<std::function<void()>> work);

    double startUnix_;
    Micros now_ = 0;
    TaskId nextSeq_ = 1;
    std::priority_queue<Event, std::vector<Event>, Later> events_;
    std::unordered_set<TaskId> cancelled_;
    bool halted_ = false;
};

} // namespace varnel::sim
