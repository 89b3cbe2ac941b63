// Screenshot mode's demo data: plausible candidates nearby, live readings and a signal history for every
// watched device, and a learning walk under way. Only in screenshot mode (`--snapshot`), whose settings
// are never saved.
#include <cmath>

#include "engine/Core.h"
#include "engine/DeviceKinds.h"

namespace varnel {
namespace {

struct DemoCandidate {
    const char* name;
    int rssi;
    bool isApple;
};
constexpr DemoCandidate demoCandidates[] = {{"iPad", -58, true},
                                            {"AirPods Max", -66, true},
                                            {"PLAF108", -74, false},
                                            {"Govee_H605D_186B", -88, false}};
// The base signal of the n-th watched device, n taken modulo 4.
constexpr int demoBase[] = {-52, -63, -58, -71};
// Device number 1 walked off for a while: these samples are 12 dB weaker.
constexpr std::size_t dipFrom = 200, dipTo = 229;
constexpr int dipDepth = 12;
constexpr double walkSeconds = 75.0;

} // namespace

int Core::demoWhole(int from, int to) {
    return std::uniform_int_distribution<int>(from, to)(demoRandom_);
}

void Core::demoFill() {
    if (!demo_) return;
    const Steady t = now();
    updateSettings([](Settings& s) {
        s.enabled = true;
        s.pausedUntil.reset();
    });
    warmupUntil_ = Steady::distantPast();
    // Screenshot mode has no radio; the images show the Bluetooth of a working desk.
    bluetoothOn_ = true;

    // Each pass fills afresh: a pass that took a while (the learn result waits for its estimate) leaves the
    // next with candidates and readings as new as the first had.
    for (const auto& candidate : demoCandidates) {
        bool known = false;
        for (auto& [id, found] : discovered_)
            if (found.name == candidate.name) {
                known = true;
                found.lastSeen = t;
            }
        if (known) continue;
        Discovered found{.id = platform_.newId(),
                         .name = candidate.name,
                         .rssi = candidate.rssi,
                         .lastSeen = t,
                         .kind = guessKind(candidate.name),
                         .isApple = candidate.isApple};
        discovered_[found.id] = found;
    }

    std::uniform_real_distribution<double> wander(-2.5, 2.5);
    for (std::size_t n = 0; n < settings_.devices.size(); ++n) {
        const Uuid& id = settings_.devices[n].id;
        const int base = demoBase[n % 4];
        // A device the engine tracks but has not heard (there is no radio in screenshot mode) gets the
        // readings too, or its card would show no signal.
        Live& entry = live_[id];
        if (entry.samples.empty() || t - entry.samples.back().at > smoothWindow() - 3) {
            entry.samples.clear();
            entry.far = false;
            entry.farSince.reset();
            // Heard for as long as its history reaches back, and so judged and armed.
            entry.trackedSince = t - double(historyLength);
            entry.armed = true;
            for (int back = 3; back >= 0; --back)
                entry.samples.push_back({t - double(back), base + demoWhole(-2, 2)});
            entry.lastSample = entry.samples.back();
        }
        std::deque<std::optional<int>> list;
        double x = base;
        for (std::size_t i = 0; i < historyLength; ++i) {
            x += 0.15 * (base - x) + wander(demoRandom_);
            int sample = int(std::trunc(x));
            if (n == 1 && i >= dipFrom && i <= dipTo) sample -= dipDepth;
            list.push_back(sample);
        }
        history_[id] = std::move(list);
    }
    published();
}

void Core::demoLearn(DemoWalk walk) {
    if (!demo_) return;
    if (walk == DemoWalk::none) return setLearn(std::nullopt);
    if (!learn_ || walk == DemoWalk::walking) {
        LearnSession session{.start = now() - walkSeconds, .locationID = mode().id};
        for (std::size_t n = 0; n < settings_.devices.size(); ++n) {
            auto& values = session.samples[settings_.devices[n].id];
            for (int i = 0; i < int(walkSeconds); ++i)
                values.push_back(n == 0 ? demoWhole(-75, -63) : demoWhole(-67, -55));
            // Its readings: two advertisements and a read over the link a second.
            auto& readings = session.readings[settings_.devices[n].id];
            for (int i = 0; i < 3 * int(walkSeconds); ++i)
                readings.push_back({i / 3.0, n == 0 ? demoWhole(-75, -63) : demoWhole(-67, -55), i % 3 != 0});
        }
        setLearn(std::move(session));
    }
    if (walk == DemoWalk::finished) {
        LearnSession session = *learn_;
        session.finished = true;
        setLearn(std::move(session));
    }
}

} // namespace varnel
