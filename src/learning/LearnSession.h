#pragma once

#include <map>
#include <optional>
#include <vector>

#include "model/Records.h"

namespace varnel {

// A range-learning walk: the smoothed signal of every active device, once per tick.
struct LearnSession {
    Instant start;
    double duration = 180.0;
    std::map<Uuid, std::vector<int>> samples;
    bool finished = false;
    std::optional<Uuid> locationID;

    static constexpr double minimumForFinish = 45.0;
    static constexpr int margin = 6;

    double elapsed(Instant now) const { return now - start; }
    double remaining(Instant now) const;
    // The device's typical weakest signal: the lower fifth percentile of at least 10 values.
    std::optional<int> floor(const Uuid& device) const;
    std::optional<int> weakest(const Uuid& device) const;
    // The weakest floor among the devices less the margin, kept within -95 ... -50.
    std::optional<int> suggestion(const std::vector<TrackedDevice>& devices) const;

    bool operator==(const LearnSession&) const = default;
};

} // namespace varnel
