#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/LearnSession.h"

namespace varnel {

// What a threshold costs, worked out from a learning walk's own readings and those of the minutes at the
// desk before it: that signal replayed as many hours at the desk through the real engine, and departures
// from it (`sim/LockEstimate.h`).
struct LockEstimate {
    int threshold = 0;
    // The seconds at the desk before the walk whose readings were replayed with the walk's.
    double before = 0;
    // Desk time the estimate rests on, and the locks in it (every one a false lock).
    double hours = 0;
    int falseLocks = 0;
    // False locks per 1,000 desk-hours, and the 95 % interval around it.
    double perThousandHours = 0, low = 0, high = 0;
    // Seconds from the signal crossing the threshold to the lock, over the departures that locked.
    double medianSeconds = 0, maxSeconds = 0;
    // Departures replayed, and those that had not locked by the location's delay plus the time the
    // smoothing needs to see the signal fall.
    int departures = 0, missed = 0;
    // The signal the replayed departures fall to: a range at or below it waits for the devices to go out of
    // range altogether.
    int reach = -90;
};

struct EstimateRequest {
    // Each active device's readings from the desk before the walk and from the walk, in time order.
    std::vector<std::vector<WalkReading>> devices;
    double before = 0;
    int threshold = -75;
    int delay = 10;
    std::uint32_t seed = 1;
    double deskHours = 1000;
    int departures = 40;
    // Asked when the estimate is no longer wanted: the replay then stops within a few milliseconds, with
    // no answer.
    std::stop_token stop;
};

// The request for a finished walk: the readings of the devices, for the threshold and delay, with as many
// desk-hours as fit in well under a second of work, the fewer the more often the devices were heard.
EstimateRequest walkRequest(const LearnSession& walk, const std::vector<TrackedDevice>& devices,
                            int threshold, int delay);

// What the learn result must say before a range is used: that the replayed departures did not all lock, or
// that the range lies at or below the signal they fall to. Nothing when neither.
std::optional<std::string> rangeWarning(const LockEstimate& estimate);

// The two-sided 95 % interval of a Poisson mean after `events`.
std::pair<double, double> poissonInterval(int events);

} // namespace varnel
