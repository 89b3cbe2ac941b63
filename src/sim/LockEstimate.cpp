#include "sim/LockEstimate.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <random>
#include <string>

#include "engine/Core.h"
#include "model/RecordsJson.h"
#include "model/SettingsStore.h"
#include "sim/SimPlatform.h"

namespace varnel::sim {

namespace {

// The stretches of the walk laid end to end are at least this long, so that the judgement's median sees
// new mixtures of the walk's readings rather than the walk's own few hundred windows again and again.
constexpr double stretchSeconds = 1;
// A dip is a stretch of readings whose surroundings (the median within 1.5 s) lie more than this far below
// the walk's middle, as when someone steps between the device and the computer. A dip is replayed whole
// with the readings that decided where it ends (1.5 s either side), in noise drawn afresh beyond them.
constexpr double dipDb = 8, aroundSeconds = 1.5;
// Two dips closer than this keep the device far as one: the judgement's median window.
constexpr double windowSeconds = 4;
// Start-up and every return to the desk: the time before anything is counted.
constexpr double settleSeconds = 30;
// The simulated user unlocks this long after each lock; the locked time is not desk time.
constexpr double unlockAfter = 10;
// A departure: every device moves from its desk signal to -90 dBm over 6 s. One that has not locked by
// the location's delay plus this long after its signal crossed the range is a missed lock: time for the
// judgement's median to see the fall, and for a retry after a lock that went unanswered.
constexpr double away = -90, leaveSeconds = 6, missedAfter = 30;
// Replayed time between two looks at whether the estimate is still wanted: about a millisecond of work.
constexpr double stopCheckSeconds = 600;
// False locks enough to know their rate: the 95 % interval spans about a tenth either side.
constexpr int enoughLocks = 400;

// The middle of the values of readings [first, last) of the walk.
int middleOf(std::vector<WalkReading>::const_iterator first, std::vector<WalkReading>::const_iterator last) {
    std::vector<int> values;
    for (auto r = first; r != last; ++r)
        values.push_back(r->dbm);
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The middle of the walk's values: the device's true signal at the desk, as far as the walk tells. Here
// the walk's readings are those of the desk minutes before it as well.
int level(const std::vector<WalkReading>& walk) {
    return middleOf(walk.begin(), walk.end());
}

// One device's signal at the desk: stretches of consecutive readings of its walk, drawn at random, laid
// end to end, each reading keeping its place in its stretch. Dips that came within `apart` seconds of each
// other in the walk are replayed together as they came; any others are replayed at least `apart` apart, so
// that the replay never joins two dips into one far spell that the walk did not have.
class DeskReplay {
  public:
    DeskReplay(const std::vector<WalkReading>& walk, double apart, std::mt19937& random)
        : walk_(walk), random_(random), apart_(apart), cut_(walk.size()), dip_(walk.size()),
          ahead_(walk.size()) {
        const int middle = level(walk);
        std::vector<double> dips;
        auto first = walk.begin(), last = walk.begin();
        for (const WalkReading& reading : walk) {
            while (first->at < reading.at - aroundSeconds)
                ++first;
            while (last != walk.end() && last->at <= reading.at + aroundSeconds)
                ++last;
            if (middleOf(first, last) < middle - dipDb) dips.push_back(reading.at);
        }
        for (std::size_t i = 0; i < walk.size(); ++i) {
            auto near = std::lower_bound(dips.begin(), dips.end(), walk[i].at - aroundSeconds);
            auto next = std::lower_bound(dips.begin(), dips.end(), walk[i].at);
            const bool between =
                next != dips.begin() && next != dips.end() && *next - *std::prev(next) < apart;
            cut_[i] = !between && (near == dips.end() || *near > walk[i].at + aroundSeconds);
            dip_[i] = next != dips.end() && *next == walk[i].at;
            ahead_[i] = next == dips.end() ? INFINITY : *next - walk[i].at;
            if (cut_[i]) cuts_.push_back(i);
        }
        if (cuts_.empty())
            for (std::size_t i = 0; i < walk.size(); ++i)
                cuts_.push_back(i);
        step_ = (walk.back().at - walk.front().at) / double(walk.size() - 1);
        draw();
    }

    // Moves on to the next reading and says when it comes, in seconds from the start of the replay.
    double next() {
        // The stretch ends at the first place to cut once it is long enough, or at the walk's end.
        while (index_ == walk_.size() || (walk_[index_].at >= from_ + stretchSeconds && cut_[index_])) {
            origin_ += (index_ == walk_.size() ? walk_.back().at + step_ : walk_[index_].at) - from_;
            draw();
        }
        reading_ = walk_[index_];
        reading_.at += origin_ - from_;
        if (dip_[index_]) lastDip_ = reading_.at;
        ++index_;
        return reading_.at;
    }
    // The reading `next` moved on to, kept here rather than handed out: the delivery reads it in place.
    const WalkReading& reading() const { return reading_; }

  private:
    // A stretch starting where the next dip is far enough from the last one replayed; a walk too full of
    // dips to find one soon takes what it draws.
    void draw() {
        const double need = apart_ - (origin_ - lastDip_);
        std::uniform_int_distribution<std::size_t> pick(0, cuts_.size() - 1);
        index_ = cuts_[pick(random_)];
        for (int tries = 0; ahead_[index_] < need && tries < 100; ++tries)
            index_ = cuts_[pick(random_)];
        from_ = walk_[index_].at;
    }

    const std::vector<WalkReading>& walk_;
    std::mt19937& random_;
    double apart_;
    // By reading: where a stretch may begin or end, which are in dips, and the seconds to the next dip.
    std::vector<bool> cut_, dip_;
    std::vector<double> ahead_;
    std::vector<std::size_t> cuts_;
    // The time between readings, on average.
    double step_;
    // The stretch now replayed starts at `from_` in the walk and at `origin_` in the replay.
    double from_ = 0, origin_ = 0;
    std::size_t index_ = 0;
    WalkReading reading_;
    // When the last dip's last reading was replayed.
    double lastDip_ = -INFINITY;
};

} // namespace

std::optional<LockEstimate> estimateLocks(const EstimateRequest& request) {
    if (request.devices.empty() || request.deskHours <= 0) return std::nullopt;
    for (const auto& walk : request.devices)
        if (walk.size() < 10 || !(walk.back().at - walk.front().at >= 10)) return std::nullopt;

    std::ostream nowhere(nullptr);
    SimPlatform sim(nowhere, Instant{}, request.seed);
    Settings settings;
    for (std::size_t i = 0; i < request.devices.size(); ++i)
        settings.devices.push_back({sim.nextId(), "Device " + std::to_string(i + 1), DeviceKind::phone});
    LockMode desk;
    desk.id = sim.nextId();
    desk.name = "Desk";
    desk.threshold = request.threshold;
    desk.delay = request.delay;
    desk.builtIn = true;
    settings.modes = {desk};
    settings.selectedMode = desk.id;
    settings.locationsVersion = 2;
    sim.preferences.write(std::string(appDomain), std::string(Settings::key), encodeSettings(settings));
    sim.screen.unlockAfter(unlockAfter);
    Core core(sim.platform());
    // The locks the engine asks for, by the moment of each. Each is confirmed half a second after it is
    // asked, so it takes one request.
    const std::vector<Steady>& locks = sim.screen.lockRequests();

    std::mt19937 random(request.seed);
    std::vector<DeskReplay> replays;
    replays.reserve(request.devices.size());
    // Where the departure began, in seconds of the world's clock; nothing while at the desk.
    std::optional<double> leftAt;
    // The moment the true signal of the first device to go crosses the threshold, after leaving.
    double crossingAfter = leaveSeconds;
    for (std::size_t i = 0; i < request.devices.size(); ++i) {
        const double desk = level(request.devices[i]);
        // A range at or below the fall's end is never crossed: the time then counts from the fall's end.
        if (desk <= request.threshold)
            crossingAfter = 0;
        else if (desk > away && request.threshold > away)
            crossingAfter =
                std::min(crossingAfter, leaveSeconds * (desk - request.threshold) / (desk - away));

        DeskReplay& replay = replays.emplace_back(request.devices[i], request.delay + windowSeconds, random);
        const double first = replay.next();
        // Each reading goes to the engine at its moment, moved down on the way out during a departure.
        auto deliver = [&sim, &core, &leftAt, &replay, id = settings.devices[i].id,
                        desk]() -> std::optional<SimWorld::Micros> {
            const WalkReading& reading = replay.reading();
            int dbm = reading.dbm;
            if (leftAt) {
                const double fall = std::clamp((sim.world.now().seconds - *leftAt) / leaveSeconds, 0.0, 1.0);
                dbm = int(std::lround(dbm + (away - desk) * fall));
            }
            core.record(id, dbm, reading.ad);
            return SimWorld::toMicros(replay.next());
        };
        sim.world.repeat(SimWorld::toMicros(first), std::move(deliver));
    }

    const std::stop_token& stop = request.stop;
    sim.world.runFor(settleSeconds);
    double deskSeconds = 0;
    int falseLocks = 0;
    auto atDesk = [&](double seconds) {
        const std::size_t before = locks.size();
        for (double left = seconds; left > 0 && !stop.stop_requested(); left -= stopCheckSeconds)
            sim.world.runFor(std::min(left, stopCheckSeconds));
        const int made = int(locks.size() - before);
        falseLocks += made;
        deskSeconds += seconds - made * (unlockAfter + 0.5);
    };
    // In ten-hour spans, ending early once the locks tell the rate to within a tenth.
    for (double left = request.deskHours * 3600; left > 0 && falseLocks < enoughLocks; left -= 36000)
        atDesk(std::min(left, 36000.0));
    if (stop.stop_requested()) return std::nullopt;

    std::vector<double> times;
    int missed = 0;
    std::uniform_real_distribution<double> stay(60, 300);
    for (int n = 0; n < request.departures; ++n) {
        atDesk(stay(random));
        leftAt = sim.world.now().seconds;
        const std::size_t before = locks.size();
        const double wait = crossingAfter + request.delay + missedAfter;
        for (double waited = 0; locks.size() == before && waited < wait; waited += 1)
            sim.world.runFor(1);
        if (locks.size() > before)
            times.push_back(locks[before].seconds - (*leftAt + crossingAfter));
        else if (before == 0 || *leftAt - locks[before - 1].seconds > unlockAfter + 1)
            ++missed; // and not just a false lock's locked spell running into the departure

        leftAt.reset();
        sim.world.runFor(unlockAfter + 1 + settleSeconds);
        if (stop.stop_requested()) return std::nullopt;
    }

    LockEstimate estimate;
    estimate.threshold = request.threshold;
    estimate.before = request.before;
    estimate.hours = deskSeconds / 3600;
    estimate.falseLocks = falseLocks;
    const auto [low, high] = poissonInterval(falseLocks);
    const double per = estimate.hours > 0 ? 1000 / estimate.hours : 0;
    estimate.perThousandHours = falseLocks * per;
    estimate.low = low * per;
    estimate.high = high * per;
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        const std::size_t mid = times.size() / 2;
        estimate.medianSeconds = times.size() % 2 ? times[mid] : (times[mid - 1] + times[mid]) / 2;
        estimate.maxSeconds = times.back();
    }
    estimate.departures = request.departures;
    estimate.missed = missed;
    estimate.reach = int(away);
    return estimate;
}

} // namespace varnel::sim
