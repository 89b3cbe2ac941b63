#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Platform.h"

namespace varnel::sim {

// One piece of work waiting in the queue: any callable, moved in once and run once. Small ones, such
// as every radio delivery, live inside it, so queueing them allocates nothing.
class QueuedWork {
  public:
    QueuedWork() = default;
    template <typename Work, typename Callable = std::decay_t<Work>>
    requires(!std::is_same_v<Callable, QueuedWork>) explicit QueuedWork(Work&& work) {
        if constexpr (sizeof(Callable) <= sizeof(storage_) &&
                      alignof(Callable) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Callable>) {
            ::new (static_cast<void*>(storage_)) Callable(std::forward<Work>(work));
            ops_ = &inlineOps<Callable>;
        } else {
            ::new (static_cast<void*>(storage_)) Callable*(new Callable(std::forward<Work>(work)));
            ops_ = &heapOps<Callable>;
        }
    }
    QueuedWork(QueuedWork&& other) noexcept : ops_(std::exchange(other.ops_, nullptr)) {
        if (ops_) ops_->move(other.storage_, storage_);
    }
    QueuedWork& operator=(QueuedWork&& other) noexcept {
        if (this != &other) {
            reset();
            ops_ = std::exchange(other.ops_, nullptr);
            if (ops_) ops_->move(other.storage_, storage_);
        }
        return *this;
    }
    QueuedWork(const QueuedWork&) = delete;
    QueuedWork& operator=(const QueuedWork&) = delete;
    ~QueuedWork() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    void operator()() { ops_->run(storage_); }
    void reset() {
        if (ops_) std::exchange(ops_, nullptr)->destroy(storage_);
    }

  private:
    struct Ops {
        void (*run)(void* self);
        void (*move)(void* from, void* to); // leaves `from` destroyed
        void (*destroy)(void* self);
    };
    template <typename Callable>
    static constexpr Ops inlineOps{
        [](void* self) { (*static_cast<Callable*>(self))(); },
        [](void* from, void* to) {
            ::new (to) Callable(std::move(*static_cast<Callable*>(from)));
            static_cast<Callable*>(from)->~Callable();
        },
        [](void* self) { static_cast<Callable*>(self)->~Callable(); },
    };
    template <typename Callable>
    static constexpr Ops heapOps{
        [](void* self) { (**static_cast<Callable**>(self))(); },
        [](void* from, void* to) { ::new (to) Callable*(*static_cast<Callable**>(from)); },
        [](void* self) { delete *static_cast<Callable**>(self); },
    };

    alignas(std::max_align_t) unsigned char storage_[48];
    const Ops* ops_ = nullptr;
};

// Virtual time and the main queue. Time is kept in whole microseconds so schedules never drift, and it
// moves only inside `runFor`.
class SimWorld final : public Clock, public MainQueue {
  public:
    using Micros = std::int64_t;
    // Rounds halves away from zero, as std::llround does. Below 2^52 the whole part and the rest are
    // exact, so the sum is done here, without the library's call.
    static std::int64_t roundAway(double value) {
        if (value > -4.5e15 && value < 4.5e15) {
            std::int64_t whole = std::int64_t(value);
            const double rest = value - double(whole);
            if (rest >= 0.5)
                ++whole;
            else if (rest <= -0.5)
                --whole;
            return whole;
        }
        return std::llround(value);
    }
    // Seconds to whole microseconds.
    static Micros toMicros(double seconds) { return roundAway(seconds * 1e6); }

    explicit SimWorld(Instant start) : startUnix_(start.unix) {}

    // The monotonic clock counts the virtual time from the start; the wall clock begins at `start` and
    // moves with it, and can be set apart from it (`setWall`), as a user or a time server sets it.
    Steady now() const override { return Steady{double(now_) / 1e6}; }
    Instant wall() const override { return Instant{startUnix_ + wallShift_ + double(now_) / 1e6}; }
    Micros nowMicros() const { return now_; }
    void setStart(Instant start) { startUnix_ = start.unix; }
    // Sets the wall clock `seconds` forward (back when negative); the monotonic clock stays.
    void setWall(double seconds) { wallShift_ += seconds; }

    TaskId after(double seconds, std::function<void()> work) override;
    void cancel(TaskId task) override;
    void every(double seconds, std::function<void()> work) override;

    // Work that comes round again, such as a device's adverts: it runs at `first` and then at whatever
    // moment it returns, until it returns nothing. Like other radio deliveries, it runs before a timer
    // tick due at the same moment.
    void repeat(Micros first, std::function<std::optional<Micros>()> work);

    // Runs everything due within the next `seconds`, then leaves the clock at the end of that span.
    void runFor(double seconds);
    // The main loop is blocked for `seconds`: the clock moves on and work falls due without running.
    void block(double seconds) { now_ += toMicros(seconds); }
    // Stops `runFor` after the event that is running now.
    void halt() { halted_ = true; }
    bool halted() const { return halted_; }

  private:
    // What the queue orders. The work itself stays in `work_` (or `timers_`) while the keys move.
    enum class Kind : std::uint8_t {
        work,   // once, from `work_`
        repeat, // again and again, from `repeats_`
        timer,  // from `timers_`; runs after other work due at the same moment
    };
    struct Key {
        Micros when;
        TaskId seq;
        std::uint32_t slot; // into the list its kind names
        Kind kind;
    };
    struct Later {
        bool operator()(const Key& a, const Key& b) const {
            if (a.when != b.when) return a.when > b.when;
            const bool aTimer = a.kind == Kind::timer, bTimer = b.kind == Kind::timer;
            if (aTimer != bTimer) return aTimer;
            return a.seq > b.seq;
        }
    };
    struct Timer {
        Micros due; // as scheduled, before any late start
        Micros period;
        std::function<void()> work;
    };
    TaskId push(Micros when, QueuedWork work);
    TaskId pushKey(Micros when, std::uint32_t slot, Kind kind);
    void popKey();
    // Restores the heap after the first key moved later.
    void siftDown();

    double startUnix_;
    double wallShift_ = 0;
    Micros now_ = 0;
    TaskId nextSeq_ = 1;
    std::vector<Key> queue_; // a heap, the earliest first
    std::vector<QueuedWork> work_;
    std::vector<std::uint32_t> freeSlots_;
    std::deque<Timer> timers_;                                   // a timer's work is not moved while it runs
    std::deque<std::function<std::optional<Micros>()>> repeats_; // nor is repeating work
    std::vector<std::uint32_t> freeRepeats_;
    bool halted_ = false;
};

} // namespace varnel::sim
