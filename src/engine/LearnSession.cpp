/*
 * Works out a range from a walk's samples: floor finds each device's low signal, and suggestion
 * takes the lowest floor less the margin.
 */
#include "engine/LearnSession.h"

#include <algorithm>
#include <cmath>

namespace varnel {

double LearnSession::remaining(Steady now) const {
    double left = duration - elapsed(now);
    // NaN fails every comparison, so it needs its own test to become 0.
    return std::isnan(left) || left < 0 ? 0 : left;
}

std::optional<int> LearnSession::floor(const Uuid& device) const {
    auto it = samples.find(device);
    if (it == samples.end() || it->second.size() < 10) return std::nullopt;
    std::vector<int> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    // Truncated: 10 values give index 0, the weakest, and 180 give 9, the tenth weakest.
    auto index = std::size_t(double(sorted.size()) * 0.05);
    return sorted[index];
}

std::optional<int> LearnSession::weakest(const Uuid& device) const {
    auto it = samples.find(device);
    if (it == samples.end() || it->second.empty()) return std::nullopt;
    return *std::min_element(it->second.begin(), it->second.end());
}

std::optional<int> LearnSession::suggestion(const std::vector<TrackedDevice>& devices) const {
    std::optional<int> lowest;
    for (const auto& d : devices)
        if (auto f = floor(d.id)) lowest = lowest ? std::min(*lowest, *f) : *f;
    if (!lowest) return std::nullopt;
    // Floors of -70 and -78 suggest -84; a floor of -92 gives -98, raised to -95.
    return std::clamp(*lowest - margin, -95, -50);
}

} // namespace varnel
