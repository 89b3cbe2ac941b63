#pragma once

#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "engine/LearnSession.h"
#include "model/Time.h"
#include "model/Uuid.h"

namespace varnel {

// The signal of the minutes just spent at the desk, for a walk to add to its own: every device's readings
// since the engine last saw the user at the desk without a break, up to ten minutes back. The engine says
// each tick whether they are (`keep`); any break starts the stretch again.
class DeskStretch {
  public:
    static constexpr double longest = 600;

    // Goes on while `atDesk` with the same devices at the same location; otherwise forgets what it holds,
    // and starts again from `now` when `atDesk`. Readings older than `longest` are let go.
    void keep(bool atDesk, Steady now, std::span<const Uuid> devices, const Uuid& location);
    // A reading of one of the stretch's devices; nothing while no stretch is under way.
    void add(const Uuid& device, Steady at, int dbm, bool ad);

    // The seconds the stretch covers at `now`.
    double seconds(Steady now) const;
    // Its readings by device, timed from `start`: a walk starting then has them before its own.
    std::map<Uuid, std::vector<WalkReading>> readings(Steady start) const;

  private:
    void forget();

    std::optional<Steady> since_;
    std::vector<Uuid> devices_;
    Uuid location_;
    // `at` in seconds of the monotonic clock.
    std::map<Uuid, std::deque<WalkReading>> readings_;
};

} // namespace varnel
