#include "engine/Estimate.h"

#include <algorithm>
#include <cmath>

namespace varnel {

namespace {

// The chance of at most k events when `mean` are expected, summed in logs. log(i!) is kept as the sum goes:
// std::lgamma writes the global signgam, a race when estimates run side by side.
double poissonAtMost(int k, double mean) {
    if (mean <= 0) return 1;
    const double logMean = std::log(mean);
    double sum = 0, logFactorial = 0;
    for (int i = 0; i <= k; ++i) {
        sum += std::exp(-mean + i * logMean - logFactorial);
        logFactorial += std::log(i + 1.0);
    }
    return std::min(sum, 1.0);
}

// The mean at which the chance of at most k events falls to `p`.
double meanWhereAtMost(int k, double p) {
    double low = 0, high = 10.0 + 3.0 * k;
    while (poissonAtMost(k, high) > p)
        high *= 2;
    for (int step = 0; step < 100; ++step) {
        const double mid = (low + high) / 2;
        (poissonAtMost(k, mid) > p ? low : high) = mid;
    }
    return (low + high) / 2;
}

} // namespace

std::pair<double, double> poissonInterval(int events) {
    const double low = events == 0 ? 0 : meanWhereAtMost(events - 1, 0.975);
    return {low, meanWhereAtMost(events, 0.025)};
}

std::optional<std::string> rangeWarning(const LockEstimate& estimate) {
    if (estimate.missed == 0 && estimate.threshold > estimate.reach) return std::nullopt;
    std::string text = "At " + std::to_string(estimate.threshold) +
                       " dBm Varnel may not lock until your devices are almost out of range";
    if (estimate.missed > 0)
        text += ": " + std::to_string(estimate.missed) + " of " + std::to_string(estimate.departures) +
                " simulated walks away never locked";
    return text + ". Walk only where you usually sit, then learn again.";
}

EstimateRequest walkRequest(const LearnSession& walk, const std::vector<TrackedDevice>& devices,
                            int threshold, int delay) {
    EstimateRequest request;
    for (const TrackedDevice& device : devices) {
        auto it = walk.readings.find(device.id);
        request.devices.push_back(it == walk.readings.end() ? std::vector<WalkReading>{} : it->second);
    }
    request.before = walk.before;
    request.threshold = threshold;
    request.delay = delay;
    // As many hours as the replay gets through in about 0.7 s of a core, up to 1,000: the learn window
    // waits for it. Its cost, measured on an optimised build: each replayed second 0.12 µs, and 0.11 µs
    // more per device, for the engine's tick; each replayed reading 0.055 µs. Three devices heard ten times
    // a second get about 90 hours, two phones heard three times a second about 290.
    constexpr double budget = 0.7, perSecond = 0.12e-6, perDevice = 0.11e-6, perReading = 0.055e-6;
    double cost = perSecond + perDevice * double(request.devices.size());
    for (const auto& readings : request.devices)
        if (readings.size() > 1 && readings.back().at > readings.front().at)
            cost += perReading * double(readings.size() - 1) / (readings.back().at - readings.front().at);
    request.deskHours = std::min(1000.0, budget / cost / 3600);
    return request;
}

} // namespace varnel
