#pragma once

#include <map>
#include <optional>
#include <vector>

#include "model/Records.h"

namespace varnel {

// One reading heard during a walk: seconds since its start, the value, and whether it came in an
// advertisement (else over the link).
struct WalkReading {
    double at = 0;
    int dbm = 0;
    bool ad = false;
    bool operator==(const WalkReading&) const = default;
};

// A range-learning walk: the smoothed signal of every active device, once per tick, and every reading as it
// came. The readings begin with those of the minutes at the desk just before the walk (`DeskStretch`),
// timed before its start.
struct LearnSession {
    Steady start;
    double duration = 180.0;
    std::map<Uuid, std::vector<int>> samples;
    std::map<Uuid, std::vector<WalkReading>> readings;
    // The seconds at the desk whose readings come before the walk's own.
    double before = 0;
    bool finished = false;
    std::optional<Uuid> locationID;

    static constexpr double minimumForFinish = 45.0;
    static constexpr int margin = 6;

    double elapsed(Steady now) const { return now - start; }
    double remaining(Steady now) const;
    // The device's typical weakest signal: the lower fifth percentile of at least 10 values.
    std::optional<int> floor(const Uuid& device) const;
    std::optional<int> weakest(const Uuid& device) const;
    // The weakest floor among the devices less the margin, kept within -95 ... -50.
    std::optional<int> suggestion(const std::vector<TrackedDevice>& devices) const;

    bool operator==(const LearnSession&) const = default;
};

} // namespace varnel
