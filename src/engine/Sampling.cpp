#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Core.h"

namespace varnel {

namespace {

// The value at rank n / 2 among the n readings in [first, last), as a sort would place it. Readings are
// whole dBm, so they are counted by value, with nothing to sort. Only a discovery reading can lie beyond
// what the counting covers; one that does sends the readings to a partial sort instead.
std::optional<int> medianOf(SampleList::const_iterator first, SampleList::const_iterator last) {
    constexpr int lowest = -255, highest = 0;
    std::array<std::uint32_t, highest - lowest + 1> counts{};
    std::uint32_t n = 0;
    int low = highest;
    for (auto s = first; s != last; ++s) {
        if (s->dbm < lowest || s->dbm > highest) {
            std::vector<int> values;
            for (auto v = first; v != last; ++v)
                values.push_back(v->dbm);
            std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
            return values[values.size() / 2];
        }
        ++counts[std::size_t(s->dbm - lowest)];
        ++n;
        low = std::min(low, s->dbm);
    }
    if (n == 0) return std::nullopt;
    // Up from the lowest reading until more than half have been passed.
    for (std::uint32_t seen = counts[std::size_t(low - lowest)]; seen <= n / 2;)
        seen += counts[std::size_t(++low - lowest)];
    return low;
}

} // namespace

void Core::record(const Uuid& id, int dbm, bool ad) {
    if (auto it = live_.find(id); it != live_.end()) record(it->second, id, dbm, ad);
}

void Core::record(Live& entry, const Uuid& id, int dbm, bool ad) {
    if (dbm < -126 || dbm > -1) return;
    const Steady at = now();
    if (entry.lastSample) {
        double gap = at - entry.lastSample->at;
        if (gap > 2.0 * sampleEvery() + 3)
            log(labelOrUnknown(id) + " signal gap " + std::to_string(long(gap)) + " s (resumed via " +
                (ad ? "advert" : "connection") + ", " + std::to_string(dbm) + " dBm)");
    }
    entry.samples.push_back({at, dbm});
    entry.lastSample = Sample{at, dbm};
    ++(ad ? entry.adCount : entry.readCount);
    if (learn_ && !learn_->finished) learn_->readings[id].push_back({at - learn_->start, dbm, ad});
    if (!learn_) desk_.add(id, at, dbm, ad);
    heard();
}

std::optional<int> Core::smoothed(const Uuid& id, Steady now) const {
    auto it = live_.find(id);
    if (it == live_.end()) return std::nullopt;
    const double window = smoothWindow();
    const SampleList& samples = it->second.samples;
    if (auto known = samples.knownMedian(now, window)) return *known;
    // In time order the window is the newest stretch: older readings lie further out still.
    auto first = std::partition_point(samples.begin(), samples.end(),
                                      [&](const Sample& s) { return now - s.at > window; });
    const std::optional<int> median = medianOf(first, samples.end());
    samples.keepMedian(now, window, median);
    return median;
}

std::optional<int> Core::displayRSSI(const Uuid& id) const {
    auto it = live_.find(id);
    if (it == live_.end() || it->second.samples.empty()) return std::nullopt;
    const Steady t = now();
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
    withdrawWarning();
    for (auto& [id, entry] : live_) {
        entry.far = false;
        entry.farSince.reset();
    }
    published();
}

} // namespace varnel
