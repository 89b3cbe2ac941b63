// The learn result's estimate: its words, and its work in the background once a walk has ended.
#include <algorithm>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "LearnRig.h"
#include "engine/Estimate.h"
#include "ui/models/WalkEstimate.h"

namespace varnel::ui {
namespace {

using learntest::LearnRig;
using test::runQueued;
using test::waitFor;

// Checks the learn result's estimate at two levels. The first tests hand filled-in estimates
// straight to the functions that word them and compare whole sentences. The later ones drive a
// LearnRig through simulated walks, with a HeldEstimator standing in for the real calculation on
// background threads. A walk that ends makes the model ask for an estimate of its suggested range;
// a test then releases the estimator, or lets the model stop it, and reads the texts once nothing
// is pending. The estimator is shared between the threads, so it guards its records with a mutex,
// and it is declared before the rig so that it is destroyed after it.
std::string text(const QString& s) {
    return s.toStdString();
}

// Builds an estimate whose other figures follow from the rate, so that a test sets only what it is
// about. No departure is marked as missed here; tests that need some set the number themselves.
LockEstimate perThousand(double rate, int falseLocks = 1) {
    LockEstimate e;
    e.threshold = -72;
    e.hours = 1000;
    e.falseLocks = falseLocks;
    e.perThousandHours = rate;
    e.low = rate / 2;
    // The added constant keeps the top of the interval above zero even at a rate of zero. For
    // three in 900 hours it gives 2 x 3.33 + 3.689 = 10.36 per thousand hours, which the text
    // words as one in 97 hours.
    e.high = rate * 2 + 3.689;
    // Shown as whole seconds: 12.6 reads as 13 s, and the 14.2 below as 14 s.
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
    // The words follow the hours between two false locks, 1000 / rate, counted in working time:
    // 125 gives 8 hours, a working day, and 25 gives 40 hours, a working week. A rate of 40 gives
    // 25 hours, a little over 3 days, and 10 gives 100 hours, 2.5 weeks, which rounds up to 3.
    const Case cases[] = {
        {0, 0, "none in 1,000 simulated hours"},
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

// Takes its argument by value, so the caller's list keeps its order.
std::vector<int> sorted(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// A number and its unit are never split: the view's texts join them with a no-break space, shown here as "_".
std::string plain(const QString& s) {
    // QString::replace changes the string in place, so the const argument is copied first.
    QString shown = s;
    return shown.replace(u'\u00a0', u'_').toStdString();
}

TEST(WalkEstimateTest, TheLinesSayWhatWasSeenAndHowBadItCouldBe) {
    struct Case {
        const char* what;
        int falseLocks;
        double hours, rate, high;
        int missed;
        const char *stay, *leave;
    };
    // The bound is 1000 / high, kept to two significant figures: 4.1 gives 244 hours, shown as
    // 240, and 9.74 gives 103, shown as 100. It is left out where the top is close to the rate, as
    // with 121.6 against 100. The leave line counts the walks that locked, 40 - 7 = 33, and drops
    // the times when none did.
    const Case cases[] = {
        {"none seen: the bound is the interval's top", 0, 900, 0, 4.1, 0,
         "False locks while you stay: none in 900_simulated hours (it could still be about one in "
         "240_hours).",
         "Locks 11_s after you leave, at most 59_s."},
        {"few seen, the top well above", 3, 900, 3.33, 9.74, 0,
         "False locks while you stay: about one every 2_months of working hours (it could be about one in "
         "100_hours).",
         "Locks 11_s after you leave, at most 59_s."},
        {"many seen, the top close", 100, 1000, 100, 121.6, 0,
         "False locks while you stay: about one a day of working hours.",
         "Locks 11_s after you leave, at most 59_s."},
        {"some departures missed", 0, 900, 0, 4.1, 7,
         "False locks while you stay: none in 900_simulated hours (it could still be about one in "
         "240_hours).",
         "33_of 40_walks away locked, after 11_s, at most 59_s."},
        {"every departure missed", 0, 900, 0, 4.1, 40,
         "False locks while you stay: none in 900_simulated hours (it could still be about one in "
         "240_hours).",
         "None of 40_walks away locked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LockEstimate e = perThousand(c.rate, c.falseLocks);
        e.hours = c.hours;
        // Replaces the top that perThousand derived, so that a case can place it near the rate or
        // far from it.
        e.high = c.high;
        e.missed = c.missed;
        // Rounded to the nearest second in the text, not cut off: 10.6 becomes 11 and 58.7 becomes
        // 59.
        e.medianSeconds = 10.6;
        e.maxSeconds = 58.7;
        EXPECT_EQ(plain(stayLine(e)), c.stay);
        EXPECT_EQ(plain(leaveLine(e)), c.leave);
    }
}

TEST(WalkEstimateTest, TheTooltipSaysWhatWasReplayed) {
    struct Case {
        double walk, before;
        const char* detail;
    };
    // Durations are rounded before they are worded: 59.5 s reads as 60 seconds, 179.5 s as 3
    // minutes and 597 s as 10 minutes. With nothing recorded before the walk, the part about the
    // time at the desk is left out.
    const Case cases[] = {
        {59.5, 0,
         "Varnel replayed what your devices sent during the 60_seconds of your walk as 900_simulated "
         "hours at your desk and 40_walks away. A real day may differ: people passing between you and "
         "your computer, or a phone put in a bag, weaken the signal in ways a short walk may not show."},
        {179.5, 597,
         "Varnel replayed what your devices sent during the 3_minutes of your walk and the 10_minutes at "
         "your desk before it as 900_simulated hours at your desk and 40_walks away. A real day may "
         "differ: people passing between you and your computer, or a phone put in a bag, weaken the "
         "signal in ways a short walk may not show."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walk);
        LockEstimate e = perThousand(0, 0);
        // Not a round number on purpose of the check: the text must say 900.
        e.hours = 903;
        e.before = c.before;
        EXPECT_EQ(plain(estimateDetail(e, c.walk)), c.detail);
    }
}

// An estimator that waits to be let go or stopped, as the real one stops, and keeps what it was asked and
// how each ended.
struct HeldEstimator {
    // Guards the three members below the condition variable, which runs on several threads and the
    // test's own thread use at once.
    std::mutex lock;
    // The plain std::condition_variable has no wait that takes a stop token; this one does.
    std::condition_variable_any wake;
    // Never set back, so after release() later runs return their result without waiting.
    bool released = false;
    std::vector<EstimateRequest> asked;
    std::vector<int> stopped; // the thresholds of the runs that ended by a stop

    // The function returned holds a pointer to this object, which must therefore outlive whatever
    // may still call it.
    EngineBridge::Estimator function() {
        return [this](const EstimateRequest& request) -> std::optional<LockEstimate> {
            std::unique_lock<std::mutex> held(lock);
            // Recorded before the wait, so count() tells how many runs have begun, not how many
            // have ended.
            asked.push_back(request);
            // The wait gives up the mutex, so several runs can be held at the same time while the
            // test reads the records. It returns false only if a stop is requested while released
            // is still false; once released, a run gives its result even if it was also asked to
            // stop.
            if (!wake.wait(held, request.stop, [&] { return released; })) {
                stopped.push_back(request.threshold);
                return std::nullopt;
            }
            // Three in 900 hours, whatever hours were asked for.
            LockEstimate e = perThousand(1000.0 * 3 / 900, 3);
            e.threshold = request.threshold;
            e.departures = 40;
            // Gives the tests a range on each side of the line: at -94 dBm 7 of the 40 departures
            // are missed, at -89 dBm none.
            e.missed = request.threshold <= -90 ? 7 : 0;
            e.reach = -90;
            return e;
        };
    }
    void release() {
        std::lock_guard<std::mutex> held(lock);
        released = true;
        // Wakes all the runs, as more than one may be waiting.
        wake.notify_all();
    }
    std::size_t count() {
        std::lock_guard<std::mutex> held(lock);
        return asked.size();
    }
    // In the order in which the runs took the mutex, which for runs started close together need
    // not be the order they were asked for. The list is a copy, so the caller can read it without
    // the mutex.
    std::vector<int> thresholds() {
        std::lock_guard<std::mutex> held(lock);
        std::vector<int> all;
        for (const EstimateRequest& r : asked)
            all.push_back(r.threshold);
        return all;
    }
    std::vector<int> stops() {
        std::lock_guard<std::mutex> held(lock);
        return stopped;
    }
};

TEST(WalkEstimateTest, WorkedOutInTheBackgroundForTheSuggestionOnceAWalkEnds) {
    HeldEstimator estimator;
    LearnRig l(test::Config{.devices = learntest::twoPhones, .threshold = -70, .delay = 15},
               estimator.function());
    WalkEstimate& estimate = *l.model->estimate();
    EXPECT_FALSE(estimate.shown());
    l.walk({-60, -76}, 100);
    runQueued();
    EXPECT_FALSE(estimate.shown()) << "not while walking";
    // Brings the walk to 181 seconds in all, which ends it by itself; the first 100 were not
    // enough.
    l.rig.hold({-60, -76}, 81);
    runQueued();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    ASSERT_TRUE(estimate.shown());
    // The estimator is still held, so this state lasts until release() and can be checked without
    // a race.
    EXPECT_EQ(text(estimate.text()), "Estimating\u2026");
    EXPECT_EQ(text(estimate.leave()), "");
    EXPECT_EQ(text(estimate.detail()), "");

    estimator.release();
    // The result comes from another thread, so the test has to wait for it rather than run the
    // queue once.
    ASSERT_TRUE(waitFor([&] { return !estimate.pending(); }));
    runQueued();
    // Three in 900 hours: one in 300.
    EXPECT_EQ(plain(estimate.text()),
              "False locks while you stay: about one every 2_months of working hours (it could be about "
              "one in 97_hours).");
    EXPECT_EQ(plain(estimate.leave()), "Locks 13_s after you leave, at most 14_s.");
    EXPECT_TRUE(estimate.detail().contains(QStringLiteral("during the 3\u00a0minutes of your walk")));
    EXPECT_EQ(text(estimate.warning()), "");
    ASSERT_EQ(estimator.count(), 1u)
        << "once for the walk and its suggestion, however often the view redraws";
    // Read without the mutex, as the single run is over. The reference holds only until another
    // run adds to the vector, so it is used up before the second walk below.
    const EstimateRequest& asked = estimator.asked.front();
    // The suggestion lies 6 dB below the weaker phone: -76 - 6 = -82. The walks at -62 and -88
    // below give -68 and -94 in the same way.
    EXPECT_EQ(asked.threshold, -82);
    EXPECT_EQ(asked.delay, 15);
    ASSERT_EQ(asked.devices.size(), 2u);
    EXPECT_GE(asked.devices[0].size(), 180u);
    EXPECT_EQ(asked.devices[0].front().dbm, -60);
    EXPECT_EQ(asked.devices[1].back().dbm, -76);
    // Compared with a request built from the same walk rather than with a fixed number. The core
    // must still hold the walk for this, so it comes before the discard.
    EXPECT_EQ(asked.deskHours, walkRequest(*l.core().learn(), l.core().activeDevices(), -82, 15).deskHours)
        << "the hours the walk's readings can be replayed for";

    // Discarded, the walk takes its estimate along; a new walk, finished early, gets its own.
    l.model->discard();
    runQueued();
    EXPECT_FALSE(estimate.shown());
    l.walk({-62, -62}, 60);
    l.model->finishNow();
    runQueued();
    // Waiting for the count as well keeps a moment before the second run has begun from passing
    // for its end.
    ASSERT_TRUE(waitFor([&] { return estimator.count() == 2 && !estimate.pending(); }));
    EXPECT_EQ(estimator.asked.back().threshold, -68);
    EXPECT_TRUE(estimate.detail().contains(QStringLiteral("during the 60\u00a0seconds of your walk")))
        << text(estimate.detail());
}

// Each step stops the estimate no longer wanted, so that the one wanted starts at once; the last step's is
// shown as soon as it alone is done, each walk keeps what its ranges cost, and the range picked is applied.
TEST(WalkEstimateTest, ASteppedPastEstimateIsStopped) {
    HeldEstimator estimator;
    LearnRig l(test::Config{.devices = learntest::twoPhones, .threshold = -70}, estimator.function());
    WalkEstimate& estimate = *l.model->estimate();
    PickedRangeModel& pick = *l.model->pick();
    l.walk({-60, -76});
    runQueued();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    // The first run has to be under way before the steps, as it is one of the three expected to be
    // stopped.
    ASSERT_TRUE(waitFor([&] { return estimator.count() == 1; }));

    // Plus widens the range, so the threshold goes down: from -82 to -83, to -84, and back to -83
    // with minus.
    pick.plus();
    pick.plus();
    pick.minus();
    runQueued();
    EXPECT_EQ(text(pick.value()), "-83 dBm");
    EXPECT_EQ(text(estimate.text()), "Estimating\u2026");
    // Every step asked at once, without waiting for the one before; all but the last were stopped.
    ASSERT_TRUE(waitFor([&] { return estimator.count() == 4 && estimator.stops().size() == 3; }));
    // Sorted: the threads run in any order.
    EXPECT_EQ(sorted(estimator.thresholds()), (std::vector<int>{-84, -83, -83, -82}));
    // -83 was asked for twice but stopped once: the first run for it gave no result to keep, so
    // stepping back to it needed a new one, which is still held.
    EXPECT_EQ(sorted(estimator.stops()), (std::vector<int>{-84, -83, -82}));
    EXPECT_TRUE(estimate.pending());

    estimator.release();
    ASSERT_TRUE(waitFor([&] { return !estimate.pending(); }));
    EXPECT_TRUE(estimate.text().startsWith(QStringLiteral("False locks"))) << text(estimate.text());
    // Ends on -83 again, this time with a finished result to go back to.
    pick.plus();
    pick.minus();
    runQueued();
    EXPECT_FALSE(estimate.pending()) << "-83's, already worked out";

    pick.plus();
    runQueued();
    // Applies the range without waiting for the estimate of -84 to be done.
    l.model->apply();
    EXPECT_EQ(l.closed, 1);
    EXPECT_EQ(l.core().mode().threshold, -84);
    EXPECT_TRUE(l.rig.saw("Learn range applied: -84 dBm for Office"));

    // The next walk starts from its own suggestion.
    l.walk({-62, -62});
    runQueued();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    // -62 - 6 = -68, not the -84 picked for the walk before.
    EXPECT_EQ(text(pick.value()), "-68 dBm");
    ASSERT_TRUE(waitFor([&] { return !estimate.pending(); }));
    EXPECT_EQ(estimator.thresholds().back(), -68);
}

// An estimate under way is stopped when the walk it is for goes: the window hidden, or a new walk.
TEST(WalkEstimateTest, AnEstimateOfAWalkGoneIsStopped) {
    // Never released in this test, so a run can end only by being stopped.
    HeldEstimator estimator;
    LearnRig l(test::Config{.devices = learntest::twoPhones, .threshold = -70}, estimator.function());
    l.walk({-60, -76});
    runQueued();
    ASSERT_TRUE(waitFor([&] { return estimator.count() == 1; }));
    l.model->setActive(false);
    ASSERT_TRUE(waitFor([&] { return estimator.stops().size() == 1; }));
    l.model->setActive(true);
    // The stopped run left no result, so the same walk needs a second run.
    ASSERT_TRUE(waitFor([&] { return estimator.count() == 2; })) << "asked again when shown again";

    l.core().cancelLearning();
    l.walk({-62, -62});
    runQueued();
    // The second stop is the run asked for when the window was shown again; the third run, for the
    // new walk, is still held.
    ASSERT_TRUE(waitFor([&] { return estimator.count() == 3 && estimator.stops().size() == 2; }));
    EXPECT_EQ(estimator.thresholds().back(), -68);
}

// The warning comes with an estimate that gives one, for the range it is for, and with no other.
TEST(WalkEstimateTest, TheWarningOfARangeThatMayNotLock) {
    HeldEstimator estimator;
    // Released before any run begins, so each result comes without a wait; this test is about the
    // texts alone.
    estimator.release();
    LearnRig l(test::Config{.devices = learntest::twoPhones, .threshold = -70}, estimator.function());
    WalkEstimate& estimate = *l.model->estimate();
    l.walk({-88, -88});
    runQueued();
    ASSERT_EQ(text(l.model->suggestedText()), "-94 dBm");
    ASSERT_TRUE(waitFor([&] { return !estimate.pending(); }));
    // Holds only what the warning's words need. The first check ties the view to the engine's own
    // warning with its units kept together, the second pins down the sentence itself.
    LockEstimate warned;
    warned.threshold = -94;
    warned.missed = 7;
    warned.departures = 40;
    EXPECT_EQ(text(estimate.warning()), text(keepUnits(QString::fromStdString(*rangeWarning(warned)))));
    EXPECT_EQ(plain(estimate.warning()),
              "At -94_dBm Varnel may not lock until your devices are almost out of range: 7_of 40_simulated "
              "walks away never locked. Walk only where you usually sit, then learn again.");
    EXPECT_EQ(plain(estimate.leave()), "33_of 40_walks away locked, after 13_s, at most 14_s.");

    // Five steps of 1 dB take -94 to -89, just above the -90 at which the estimator begins to miss
    // departures.
    for (int step = 0; step < 5; ++step)
        l.model->pick()->minus();
    runQueued();
    ASSERT_TRUE(waitFor([&] { return !estimate.pending(); }));
    EXPECT_EQ(text(estimate.warning()), "") << "-89 dBm locked every time";
    EXPECT_EQ(plain(estimate.leave()), "Locks 13_s after you leave, at most 14_s.");
}

// Without an estimator (as in a program that has none to give), the result says nothing of it.
TEST(WalkEstimateTest, NoEstimatorNoLine) {
    // No estimator is passed, so the model has nothing to ask; the walk must still reach its
    // result.
    LearnRig l(test::Config{.devices = learntest::twoPhones});
    l.walk({-60, -60});
    runQueued();
    ASSERT_EQ(l.model->screen(), LearnModel::Result);
    EXPECT_FALSE(l.model->estimate()->shown());
    EXPECT_EQ(text(l.model->estimate()->text()), "");
}

} // namespace
} // namespace varnel::ui
