/*
 * Keeps a sliding window of desk readings: keep decides whether the window goes on or starts
 * again, add fills it, and readings copies it out for a walk. An empty since_ means no stretch is
 * under way.
 */
#include "engine/DeskStretch.h"

#include <algorithm>

namespace varnel {

void DeskStretch::keep(bool atDesk, Steady now, std::span<const Uuid> devices, const Uuid& location) {
    if (!atDesk || !std::ranges::equal(devices, devices_) || location != location_) forget();
    if (!atDesk) return;
    devices_.assign(devices.begin(), devices.end());
    location_ = location;
    // Past the limit the start slides along: a stretch begun at 100 starts at 150 once now is 750,
    // and readings before 150 leave from the front, which relies on their arriving in time order.
    since_ = since_ ? std::max(*since_, now - longest) : now;
    for (auto& [device, list] : readings_)
        while (!list.empty() && list.front().at < since_->seconds)
            list.pop_front();
}

void DeskStretch::add(const Uuid& device, Steady at, int dbm, bool ad) {
    if (!since_ || std::find(devices_.begin(), devices_.end(), device) == devices_.end()) return;
    readings_[device].push_back({at.seconds, dbm, ad});
}

double DeskStretch::seconds(Steady now) const {
    return since_ ? std::clamp(now - *since_, 0.0, longest) : 0;
}

std::map<Uuid, std::vector<WalkReading>> DeskStretch::readings(Steady start) const {
    std::map<Uuid, std::vector<WalkReading>> timed;
    for (const auto& [device, list] : readings_)
        for (WalkReading reading : list)
            if (reading.at <= start.seconds) {
                // Times come out zero or negative: 940 for a walk starting at 1000 becomes -60.
                reading.at -= start.seconds;
                timed[device].push_back(reading);
            }
    return timed;
}

void DeskStretch::forget() {
    since_.reset();
    devices_.clear();
    readings_.clear();
}

} // namespace varnel
