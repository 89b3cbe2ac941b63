// What the learn result warns of before a range is used: departures that never locked, and a range at or
// below the signal a departure falls to; and an estimate nobody wants any more stops.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/LockEstimate.h"

namespace {

using namespace varnel;
using varnel::sim::estimateLocks;

// A walk of three readings a second through the given (seconds, dBm) legs, each leg moving linearly from
// where the last one ended, with 2 dB of noise.
std::vector<WalkReading> walkThrough(double start, std::vector<std::pair<double, double>> legs) {
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 2);
    std::vector<WalkReading> walk;
    double at = 0, from = start;
    for (const auto& [seconds, to] : legs) {
        for (double t = 0; t < seconds; t += 1 / 3.0)
            walk.push_back(
                {at + t, int(std::lround(from + (to - from) * t / seconds + noise(random))), true});
        at += seconds;
        from = to;
    }
    return walk;
}

EstimateRequest request(std::vector<WalkReading> walk, int threshold, int delay = 10) {
    EstimateRequest r;
    r.devices = {std::move(walk)};
    r.threshold = threshold;
    r.delay = delay;
    r.deskHours = 20;
    r.departures = 10;
    return r;
}

TEST(RangeWarningTest, TheWarningSaysWhatTheDeparturesShowed) {
    struct Case {
        int threshold, missed;
        std::optional<std::string> warning;
    };
    const Case cases[] = {
        {-78, 0, std::nullopt},
        {-89, 0, std::nullopt},
        {-90, 0,
         "At -90 dBm Varnel may not lock until your devices are almost out of range. Walk only where you "
         "usually sit, then learn again."},
        {-95, 7,
         "At -95 dBm Varnel may not lock until your devices are almost out of range: 7 of 40 simulated "
         "walks away never locked. Walk only where you usually sit, then learn again."},
        {-80, 1,
         "At -80 dBm Varnel may not lock until your devices are almost out of range: 1 of 40 simulated "
         "walks away never locked. Walk only where you usually sit, then learn again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        LockEstimate estimate;
        estimate.threshold = c.threshold;
        estimate.departures = 40;
        estimate.missed = c.missed;
        EXPECT_EQ(rangeWarning(estimate), c.warning);
    }
}

// Out of the room and back: the walk's weakest spot is where a departure ends, so a range below it waits
// for the devices to fall silent. A walk that stayed near the desk leaves a range every departure crosses.
TEST(RangeWarningTest, AWalkThatLeftTheAreaIsCaughtAndOneWithinItIsNot) {
    const auto outAndBack = walkThrough(-55, {{40, -55}, {20, -90}, {40, -90}, {20, -55}, {60, -55}});
    const auto estimate = estimateLocks(request(outAndBack, -95));
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->reach, -90);
    EXPECT_GT(estimate->missed, 0);
    EXPECT_TRUE(rangeWarning(*estimate));

    const auto withinArea = walkThrough(-60, {{60, -60}, {30, -72}, {30, -72}, {30, -60}, {30, -60}});
    const auto sound = estimateLocks(request(withinArea, -78));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->missed, 0);
    EXPECT_EQ(sound->falseLocks, 0);
    EXPECT_FALSE(rangeWarning(*sound));
}

// A long delay is not a missed lock: each departure has the delay and the smoothing's time to lock.
TEST(RangeWarningTest, ADepartureHasTheLocationsDelayToLock) {
    const auto desk = walkThrough(-60, {{180, -60}});
    for (int delay : {10, 120}) {
        SCOPED_TRACE(delay);
        const auto estimate = estimateLocks(request(desk, -75, delay));
        ASSERT_TRUE(estimate);
        EXPECT_EQ(estimate->missed, 0);
        EXPECT_GE(estimate->medianSeconds, delay);
        EXPECT_LT(estimate->maxSeconds, delay + 10);
    }
}

// Stepped past or closed: the replay stops with no answer, whether asked before it starts or while it runs.
TEST(RangeWarningTest, AnEstimateNoLongerWantedStops) {
    EstimateRequest asked = request(walkThrough(-60, {{180, -60}}), -75);
    asked.deskHours = 100000; // far more than any estimate replays
    std::stop_source before;
    before.request_stop();
    asked.stop = before.get_token();
    EXPECT_FALSE(estimateLocks(asked));

    std::stop_source later;
    asked.stop = later.get_token();
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later.request_stop();
    });
    EXPECT_FALSE(estimateLocks(asked));
}

} // namespace
