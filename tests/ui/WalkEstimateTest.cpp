// The learn result's estimate: its words, and its work in the background once a walk has ended.
#include <atomic>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "LearnRig.h"
#include "learning/Estimate.h"
#include "ui/models/WalkEstimate.h"

namespace varnel::ui {
namespace {

using learntest::LearnRig;
using learntest::settle;
using learntest::waitUntil;

std::string text(const QString& s) {
    return s.toStdString();
}

LockEstimate perThousand(double rate, int falseLocks = 1) {
    LockEstimate e;
    e.threshold = -72;
    e.hours = 1000;
    e.falseLocks = falseLocks;
    e.perThousandHours = rate;
    e.low = rate / 2;
    e.high = rate * 2 + 3.689;
    e.medianSeconds = 12.6;
    e.maxSeconds = 14.2;
    e.departures = 40;
    return e;
}

TEST(WalkEstimateTest, FalseLocksInWorkingTime) {
    struct Case {
        double rate;
        int falseLocks;
        const char* words;
    };
    const Case cases[] = {
        {0, 0, "less than one in 1,000 hours"},
        {1500, 1500, "about 2 an hour"},
        {1000, 1000, "about one an hour"},
        {250, 250, "about one every 4 hours"},
        {125, 125, "about one a day of working hours"},
        {40, 40, "about one every 3 working days"},
        {25, 25, "about one a week of working hours"},
        {10, 10, "about one every 3 weeks of working hours"},
        {5, 5, "about one a month of working hours"},
        {1, 1, "about one every 6 months of working hours"},
        {0.4, 1, "less than one a year of working hours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(text(falseLockWords(perThousand(c.rate, c.falseLocks))), c.words);
    }
}

TEST(WalkEstimateTest, TheLineAndItsFigures) {
    LockEstimate e = perThousand(5, 5);
    EXPECT_EQ(text(estimateLine(e)), "False locks while you stay: about one a month of working hours. Locks 13 s "
                                     "after you leave, at most 14 s.");
    EXPECT_EQ(text(estimateDetail(e)),
              "5.0 false locks per 1,000 hours (95 %: 2.5 to 13.7), from 1,000 simulated hours at -72 dBm of your "
              "walk's own signal, and 40 departures. A three-minute walk may miss what a whole day brings, such as "
              "people passing between you and your computer.");
    // With minutes at the desk before the walk, it says what else the estimate rests on.
    e.before = 597;
    EXPECT_EQ(text(estimateDetail(e)),
              "5.0 false locks per 1,000 hours (95 %: 2.5 to 13.7), from 1,000 simulated hours at -72 dBm of your "
              "own signal in the walk and the 10 minutes at your desk before it, and 40 departures. 13 minutes of "
              "signal may miss what a whole day brings, such as people passing between you and your computer.");
    // A lock that did not come when the user left is said, and with none at all no time is given.
    e.missed = 40;
    EXPECT_EQ(text(estimateLine(e)),
              "False locks while you stay: about one a month of working hours. Did not lock in 40 of 40 departures.");
}

// An estimator that waits to be let go, and keeps what it was asked.
struct HeldEstimator {
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    std::mutex lock;
    std::vector<EstimateRequest> asked;

    EngineBridge::Estimator function() {
        return [this](const EstimateRequest& request) -> std::optional<LockEstimate> {
            {
                std::lock_guard<std::mutex> held(lock);
                asked.push_back(request);
            }
            go.wait();
            // Three in 900 hours, whatever hours were asked for.
            return perThousand(1000.0 * 3 / 900, 3);
        };
    }
    std::size_t count() {
        std::lock_guard<std::mutex> held(lock);
        return asked.size();
    }
};

TEST(WalkEstimateTest, WorkedOutInTheBackgroundForTheSuggestionOnceAWalkEnds) {
    HeldEstimator estimator;
    LearnRig l(test::Config{.devices = learntest::twoPhones, .threshold = -70, .delay = 15}, estimator.function());
    WalkEstimate& estimate = *l.model->estimate();
    EXPECT_FALSE(estimate.shown());
    l.walk({-60, -76}, 100);
    settle();
    EXPECT_FALSE(estimate.shown()) << "not while walking";
    l.rig.hold({-60, -76}, 81);
    settle();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    ASSERT_TRUE(estimate.shown());
    EXPECT_EQ(text(estimate.text()), "Estimating\u2026");
    EXPECT_EQ(text(estimate.detail()), "");

    estimator.release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !estimate.pending(); }));
    settle();
    // Three in 900 hours: one in 300.
    EXPECT_EQ(text(estimate.text()), "False locks while you stay: about one every 2 months of working hours. Locks 13 s "
                                     "after you leave, at most 14 s.");
    ASSERT_EQ(estimator.count(), 1u) << "once for the walk and its suggestion, however often the view redraws";
    const EstimateRequest& asked = estimator.asked.front();
    EXPECT_EQ(asked.threshold, -82);
    EXPECT_EQ(asked.delay, 15);
    ASSERT_EQ(asked.devices.size(), 2u);
    EXPECT_GE(asked.devices[0].size(), 180u);
    EXPECT_EQ(asked.devices[0].front().dbm, -60);
    EXPECT_EQ(asked.devices[1].back().dbm, -76);
    EXPECT_EQ(asked.deskHours, walkRequest(*l.core().learn(), l.core().activeDevices(), -82, 15).deskHours)
        << "the hours the walk's readings can be replayed for";

    // Discarded, the walk takes its estimate along; a new walk gets its own.
    l.model->discard();
    settle();
    EXPECT_FALSE(estimate.shown());
    l.walk({-62, -62});
    settle();
    ASSERT_TRUE(waitUntil([&] { return estimator.count() == 2 && !estimate.pending(); }));
    EXPECT_EQ(estimator.asked.back().threshold, -68);
}

// Ranges picked while an estimate runs wait for it, and only the last is worked out; each walk keeps what its
// ranges cost, and the range picked is the one applied.
TEST(WalkEstimateTest, ARangePickedIsWorkedOutInTurnAndApplied) {
    HeldEstimator estimator;
    LearnRig l(test::Config{.devices = learntest::twoPhones, .threshold = -70}, estimator.function());
    WalkEstimate& estimate = *l.model->estimate();
    PickedRangeModel& pick = *l.model->pick();
    l.walk({-60, -76});
    settle();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    EXPECT_EQ(text(pick.value()), "-82 dBm");
    EXPECT_EQ(text(l.model->applyText()), "Use -82 dBm");

    pick.plus();
    pick.plus();
    pick.minus();
    settle();
    EXPECT_EQ(text(pick.value()), "-83 dBm");
    EXPECT_EQ(text(l.model->suggestedText()), "-82 dBm") << "the suggestion stays";
    EXPECT_EQ(text(l.model->applyText()), "Use -83 dBm");
    EXPECT_EQ(text(estimate.text()), "Estimating\u2026");
    EXPECT_LE(estimator.count(), 1u) << "one at a time";

    estimator.release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !estimate.pending(); }));
    ASSERT_EQ(estimator.count(), 2u);
    EXPECT_EQ(estimator.asked[0].threshold, -82);
    EXPECT_EQ(estimator.asked[1].threshold, -83);
    pick.minus();
    settle();
    EXPECT_FALSE(estimate.pending()) << "the suggestion's, already worked out";
    EXPECT_EQ(estimator.count(), 2u);

    pick.plus();
    settle();
    l.model->apply();
    EXPECT_EQ(l.closed, 1);
    EXPECT_EQ(l.core().mode().threshold, -83);
    EXPECT_TRUE(l.rig.saw("Learn range applied: -83 dBm for Office"));

    // The next walk starts from its own suggestion.
    l.walk({-62, -62});
    settle();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    EXPECT_EQ(text(pick.value()), "-68 dBm");
    ASSERT_TRUE(waitUntil([&] { return estimator.count() == 3 && !estimate.pending(); }));
    EXPECT_EQ(estimator.asked.back().threshold, -68);
}

// Without an estimator (as in a program that has none to give), the result says nothing of it.
TEST(WalkEstimateTest, NoEstimatorNoLine) {
    LearnRig l(test::Config{.devices = learntest::twoPhones});
    l.walk({-60, -60});
    settle();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    EXPECT_FALSE(l.model->estimate()->shown());
    EXPECT_EQ(text(l.model->estimate()->text()), "");
}

} // namespace
} // namespace varnel::ui
