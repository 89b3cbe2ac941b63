#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Core.h"

namespace varnel {

void Core::record(const Uuid& id, int dbm, bool ad) {
    if (dbm < -126 || dbm > -1) return;
    auto it = live_.find(id);
    if (it == live_.end()) return;
    Live& entry = it->second;
    Instant at = now();
    if (entry.lastSample) {
        double gap = at - entry.lastSample->at;
        if (gap > 2.0 * sampleEvery() + 3)
            log(labelOrUnknown(id) + " signal gap " + std::to_string(long(gap)) + " s (resumed via " +
                (ad ? "advert" : "connection") + ", " + std::to_string(dbm) + " dBm)");
    }
    entry.samples.push_back({at, dbm});
    entry.lastSample = Sample{at, dbm};
    ++(ad ? entry.adCount : entry.readCount);
    published();
}

std::optional<int> Core::smoothed(const Uuid& id, Instant now) const {
    auto it = live_.find(id);
    if (it == live_.end()) return std::nullopt;
    const double window = smoothWindow();
    const SampleList& samples = it->second.samples;
    if (auto known = samples.knownMedian(now, window)) return *known;
    // The window holds a few dozen readings: they are gathered on the stack, and only a list longer than
    // that goes to the heap.
    constexpr std::size_t onStack = 256;
    int buffer[onStack];
    std::vector<int> spill;
    std::size_t n = 0;
    auto take = [&](int dbm) {
        if (n < onStack) {
            buffer[n++] = dbm;
            return;
        }
        if (spill.empty()) spill.assign(buffer, buffer + onStack);
        spill.push_back(dbm);
        ++n;
    };
    if (samples.inOrder()) {
        // In time order the window is the newest stretch: older readings lie further out still.
        for (auto s = samples.rbegin(); s != samples.rend() && now - s->at <= window; ++s)
            take(s->dbm);
    } else {
        for (const Sample& s : samples)
            if (now - s.at <= window) take(s.dbm);
    }
    std::optional<int> median;
    if (n > 0) {
        int* values = spill.empty() ? buffer : spill.data();
        int* middle = values + n / 2;
        std::nth_element(values, middle, values + n);
        median = *middle;
    }
    samples.keepMedian(now, window, median);
    return median;
}

std::optional<int> Core::displayRSSI(const Uuid& id) const {
    auto it = live_.find(id);
    if (it == live_.end() || it->second.samples.empty()) return std::nullopt;
    Instant t = now();
    const Sample& newest = it->second.samples.back();
    if (t - newest.at > smoothWindow() + 6) return std::nullopt;
    if (auto v = smoothed(id, t)) return v;
    return newest.dbm;
}

int Core::sampleEvery() const {
    // A stored interval below 1 would stop reads altogether; read every tick instead.
    if (lowPowerActive_ && !learn_) return std::max(1, settings_.lowPowerEvery());
    return 1;
}

double Core::smoothWindow() const {
    int every = sampleEvery();
    if (every == 1) return 4.0;
    return std::max(2.5 * every, 6.0);
}

void Core::resetFar() {
    for (auto& [id, entry] : live_) {
        entry.far = false;
        entry.farSince.reset();
    }
    published();
}

} // namespace varnel
