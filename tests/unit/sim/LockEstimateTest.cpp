// The estimate of what a threshold costs, from a walk's readings replayed through the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <thread>

#include "sim/LockEstimate.h"
#include "support/EngineRig.h"

namespace {

using namespace varnel;
using varnel::sim::estimateLocks;

// Three minutes at a steady signal: two advertisements and a read a second, with Gaussian noise.
std::vector<WalkReading> steadyWalk(double dbm, double noise, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::normal_distribution<double> spread(0, noise);
    std::vector<WalkReading> walk;
    for (int i = 0; i < 540; ++i)
        walk.push_back({i / 3.0, int(std::lround(dbm + (noise > 0 ? spread(random) : 0))), i % 3 != 0});
    return walk;
}

EstimateRequest request(std::vector<std::vector<WalkReading>> devices, int threshold, double hours = 50) {
    EstimateRequest r;
    r.devices = std::move(devices);
    r.threshold = threshold;
    r.delay = 10;
    r.deskHours = hours;
    r.departures = 10;
    return r;
}

TEST(LockEstimateTest, AStrongDeskNeverLocksAndEveryDepartureLocksAfterTheDelay) {
    const auto estimate = estimateLocks(request({steadyWalk(-55, 2)}, -75));
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->falseLocks, 0);
    EXPECT_EQ(estimate->perThousandHours, 0);
    EXPECT_NEAR(estimate->hours, 50, 2) << "the desk time asked for, and a little between departures";
    EXPECT_NEAR(estimate->high, 1000 * 3.689 / estimate->hours, 0.1);
    EXPECT_EQ(estimate->departures, 10);
    EXPECT_EQ(estimate->missed, 0);
    // The delay, the median's few seconds to follow the signal down, up to a second until the next check.
    EXPECT_GT(estimate->medianSeconds, 10);
    EXPECT_LT(estimate->maxSeconds, 15);
    EXPECT_LE(estimate->medianSeconds, estimate->maxSeconds);
}

// Someone passing: 5 s at -80 dBm, then 3 s at -67, low enough to keep a device far that the -70 threshold
// judged far. On its own that is far for about 8 s, short of the 10 s delay; two such passings a few
// seconds apart would lock.
std::vector<WalkReading> walkWithPassings(std::initializer_list<double> starts) {
    auto walk = steadyWalk(-60, 0);
    for (WalkReading& r : walk)
        for (double start : starts) {
            if (r.at >= start && r.at < start + 5) r.dbm = -80;
            if (r.at >= start + 5 && r.at < start + 8) r.dbm = -67;
        }
    return walk;
}

// Passings the walk had apart are replayed apart; passings it had close together are replayed together.
TEST(LockEstimateTest, PassingsLockOnlyWhenTheWalkHadThemCloseTogether) {
    const auto apart = estimateLocks(request({walkWithPassings({40, 120})}, -70));
    ASSERT_TRUE(apart);
    EXPECT_EQ(apart->falseLocks, 0);
    const auto together = estimateLocks(request({walkWithPassings({40, 50})}, -70));
    ASSERT_TRUE(together);
    EXPECT_GT(together->falseLocks, 0);
}

// Minutes at the desk before the walk come first, timed below zero, and are replayed with it: passings only
// they had lock as well.
TEST(LockEstimateTest, TheDeskBeforeTheWalkIsReplayedWithIt) {
    auto readings = walkWithPassings({40, 50});
    for (WalkReading& r : readings)
        r.at -= 180;
    const auto walk = steadyWalk(-60, 0);
    readings.insert(readings.end(), walk.begin(), walk.end());
    const auto withDesk = estimateLocks(request({readings}, -70));
    ASSERT_TRUE(withDesk);
    EXPECT_GT(withDesk->falseLocks, 0);
    const auto alone = estimateLocks(request({walk}, -70));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->falseLocks, 0);
}

// The engine's own judgement decides: the nearer the threshold to the desk, the more false locks; above
// the desk a device is never near, so it never arms, and nothing locks, not even when it leaves.
TEST(LockEstimateTest, FalseLocksGrowAsTheThresholdNearsTheDesk) {
    const auto walk = steadyWalk(-60, 6);
    double before = -1;
    for (int threshold : {-78, -68, -66, -64}) {
        SCOPED_TRACE(threshold);
        const auto estimate = estimateLocks(request({walk}, threshold));
        ASSERT_TRUE(estimate);
        EXPECT_GE(estimate->perThousandHours, before);
        before = estimate->perThousandHours;
        EXPECT_LE(estimate->low, estimate->perThousandHours);
        EXPECT_GE(estimate->high, estimate->perThousandHours);
    }
    EXPECT_GT(before, 100) << "2 dB above the noise's reach of the median locks often";
    const auto above = estimateLocks(request({walk}, -50, 5));
    ASSERT_TRUE(above);
    EXPECT_EQ(above->falseLocks, 0);
    EXPECT_EQ(above->missed, above->departures);
}

TEST(LockEstimateTest, AnyOneOfSeveralDevicesCanLockAndTheSameRequestGivesTheSameAnswer) {
    const auto one = estimateLocks(request({steadyWalk(-60, 6, 1)}, -64));
    const auto three =
        estimateLocks(request({steadyWalk(-60, 6, 1), steadyWalk(-60, 6, 2), steadyWalk(-60, 6, 3)}, -64));
    ASSERT_TRUE(one && three);
    EXPECT_GT(three->perThousandHours, one->perThousandHours);
    const auto again = estimateLocks(request({steadyWalk(-60, 6, 1)}, -64));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->falseLocks, one->falseLocks);
    EXPECT_EQ(again->medianSeconds, one->medianSeconds);
}

// The learn window works out its estimates on a thread pool; under ThreadSanitizer this shows any state the
// estimates share.
TEST(LockEstimateTest, TwoEstimatesAtOnceGiveWhatEachGivesAlone) {
    const EstimateRequest r = request({steadyWalk(-60, 6)}, -64, 2);
    const auto alone = estimateLocks(r);
    ASSERT_TRUE(alone);
    std::optional<LockEstimate> first, second;
    std::thread a([&] { first = estimateLocks(r); });
    std::thread b([&] { second = estimateLocks(r); });
    a.join();
    b.join();
    for (const auto& other : {first, second}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->falseLocks, alone->falseLocks);
        EXPECT_EQ(other->hours, alone->hours);
        EXPECT_EQ(other->high, alone->high);
        EXPECT_EQ(other->medianSeconds, alone->medianSeconds);
        EXPECT_EQ(other->missed, alone->missed);
    }
}

// The estimate counts the locks the simulated screen is asked for, each at its moment: a lock counts
// whatever the log says of it, here nothing at all.
TEST(LockEstimateTest, ALockCountsWithoutALogLine) {
    struct Dropped final : LogSink {
        void append(const std::string&) override {}
    } dropped;
    test::Rig rig(test::Config{.devices = {{"Work iPhone"}}});
    rig.sim.screen.unlockAfter(10);
    const Platform p = rig.sim.platform();
    rig.core = std::make_unique<Core>(Platform{p.clock, p.queue, p.preferences, p.screen, p.power, p.network,
                                               p.prompt, p.ui, p.notifier, p.locale, dropped, p.login,
                                               p.processes, p.makeCentral, p.newId, p.arguments});
    std::vector<Steady> locks;
    for (int departure = 0; departure < 2; ++departure) {
        rig.hold({-60}, 20);
        rig.hold({-90}, 20);
        ASSERT_TRUE(rig.core->lockedByUsAt());
        locks.push_back(*rig.core->lockedByUsAt());
    }
    EXPECT_EQ(rig.sim.screen.lockRequests(), locks);
    for (const std::string& line : rig.lines())
        EXPECT_TRUE(line.starts_with("> ")) << line;
}

TEST(LockEstimateTest, AWalkTooShortToReplayHasNoEstimate) {
    const auto walk = steadyWalk(-60, 0);
    const std::vector<WalkReading> few(walk.begin(), walk.begin() + 9);
    for (const auto& devices : std::vector<std::vector<std::vector<WalkReading>>>{
             {}, {few}, {walk, {}}, {std::vector<WalkReading>(20, WalkReading{5, -60, true})}}) {
        EXPECT_FALSE(estimateLocks(request(devices, -70)));
    }
}

// A finished walk asks for as many hours as its readings can be replayed for in a set time: fewer the more
// often the devices were heard, not merely the more devices there are, and a finite number however few
// readings a device has.
TEST(LockEstimateTest, AWalkHeardMoreOftenAsksForFewerHours) {
    auto hours = [](std::vector<std::vector<WalkReading>> walks) {
        LearnSession walk;
        std::vector<TrackedDevice> devices;
        for (std::size_t i = 0; i < walks.size(); ++i) {
            TrackedDevice& device = devices.emplace_back();
            device.id.bytes[0] = std::uint8_t(i + 1);
            walk.readings[device.id] = std::move(walks[i]);
        }
        return walkRequest(walk, devices, -70, 10).deskHours;
    };
    auto heard = [](double perSecond) {
        std::vector<WalkReading> walk;
        for (int i = 0; i < int(180 * perSecond); ++i)
            walk.push_back({i / perSecond, -60, true});
        return walk;
    };
    const double onePhone = hours({heard(1)}), twoPhones = hours({heard(1), heard(1)}),
                 twoPhonesOften = hours({heard(10), heard(10)}),
                 threeOften = hours({heard(10), heard(10), heard(10)});
    EXPECT_LE(onePhone, 1000);
    EXPECT_GT(onePhone, twoPhones);
    EXPECT_GT(twoPhones, 2 * twoPhonesOften) << "ten times the readings cost more than twice the time";
    EXPECT_GT(twoPhonesOften, threeOften);
    EXPECT_GT(threeOften, 0);
    for (const auto& walks : std::vector<std::vector<std::vector<WalkReading>>>{
             {},
             {std::vector<WalkReading>{}},
             {heard(1), {}},
             {{WalkReading{5, -60, true}}},
             {std::vector<WalkReading>(20, WalkReading{5, -60, true})}}) {
        const double asked = hours(walks);
        EXPECT_TRUE(std::isfinite(asked) && asked > 0 && asked <= 1000) << asked;
    }
}

TEST(LockEstimateTest, PoissonIntervals) {
    struct Case {
        int events;
        double low, high;
    };
    for (const Case& c : {Case{0, 0, 3.689}, Case{1, 0.0253, 5.572}, Case{10, 4.795, 18.39}}) {
        SCOPED_TRACE(c.events);
        const auto [low, high] = poissonInterval(c.events);
        EXPECT_NEAR(low, c.low, 0.001);
        EXPECT_NEAR(high, c.high, 0.01);
    }
}

} // namespace
