// The range-learning walk: floors and the suggestion, and the engine's commands that start, record, finish,
// cancel and apply a walk.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "support/EngineRig.h"
#include "support/Events.h"

namespace {

using namespace varnel;
using namespace varnel::test;

using Lines = std::vector<std::string>;

// The values -50, -51, ... down to -(49 + count), in a scrambled order.
std::vector<int> spread(int count) {
    // Seven shares no factor with the counts used below, so i * 7 modulo count visits each offset
    // from 0 to count - 1 once: for 10 it gives 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. A count divisible by
    // 7 would repeat values and upset the expected floors.
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(-50 - (i * 7) % count);
    return values;
}

TEST(LearnSessionTest, FloorIsTheLowerFifthPercentileOfAtLeastTenValues) {
    struct Case {
        int count;
        std::optional<int> floor;
    };
    // The expected floor is the value at index count / 20, in whole numbers, counted from the
    // weakest. 19 values end at -68 and give index 0, so -68; 20 values end at -69 and give index
    // 1, so -68 again.
    const Case cases[] = {
        {9, std::nullopt}, {10, -59}, // the smallest
        {19, -68},         {20, -68}, // the second smallest
        {39, -87},         {40, -87}, // the third smallest
        {180, -220},                  // the tenth smallest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        LearnSession session;
        session.samples[deviceId(1)] = spread(c.count);
        EXPECT_EQ(session.floor(deviceId(1)), c.floor);
        // spread ends at -50 - (count - 1), which is -49 - count: -58 for 9 values. Unlike the
        // floor, the weakest value needs no minimum number of samples.
        EXPECT_EQ(session.weakest(deviceId(1)), -49 - c.count);
    }
    // Device 2 has an entry without values and device 1 has no entry at all; both must give no
    // answer.
    LearnSession session;
    session.samples[deviceId(2)] = {};
    for (int n : {1, 2}) {
        EXPECT_FALSE(session.floor(deviceId(n)).has_value());
        EXPECT_FALSE(session.weakest(deviceId(n)).has_value());
    }
}

TEST(LearnSessionTest, SuggestionIsTheWeakestFloorLessSixWithinMinus95ToMinus50) {
    struct Case {
        std::vector<std::vector<int>> devices; // each device's recorded values
        std::optional<int> suggestion;
    };
    // Ten is the fewest values that give a floor, and equal values make the floor that same value.
    auto ten = [](int dbm) { return std::vector<int>(10, dbm); };
    // Six is taken off first and the limits come after: -40 gives -46, which becomes -50, and -92
    // gives -98, which becomes -95. -89 and -44 land exactly on the limits.
    const Case cases[] = {
        {{ten(-70), ten(-82)}, -88},
        {{ten(-56)}, -62},
        {{ten(-40)}, -50},
        {{ten(-92)}, -95},
        {{ten(-89)}, -95},
        {{ten(-44)}, -50},
        {{ten(-70), std::vector<int>(9, -99)}, -76}, // a device without a floor does not count
        {{std::vector<int>(9, -70)}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.devices));
        LearnSession session;
        // Recorded for a device that is not asked about: it never counts.
        session.samples[deviceId(9)] = ten(-120);
        // Built in step with the samples: the values at index i belong to deviceId(i + 1). With an
        // empty list, the floor of -120 that device 9 has must still yield no suggestion.
        std::vector<TrackedDevice> devices;
        for (std::size_t i = 0; i < c.devices.size(); ++i) {
            devices.push_back(TrackedDevice{.id = deviceId(int(i) + 1), .name = "D"});
            session.samples[devices.back().id] = c.devices[i];
        }
        EXPECT_EQ(session.suggestion(devices), c.suggestion);
    }
}

TEST(LearnSessionTest, RemainingTimeNeverGoesBelowZero) {
    struct Case {
        double duration, elapsed, remaining;
    };
    const Case cases[] = {{180, 0, 180}, {180, 30, 150}, {180, 180, 0}, {180, 250, 0}, {std::nan(""), 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.duration) + " " + testing::PrintToString(c.elapsed));
        LearnSession session{.start = Steady{1000}, .duration = c.duration};
        EXPECT_DOUBLE_EQ(session.elapsed(Steady{1000 + c.elapsed}), c.elapsed);
        EXPECT_DOUBLE_EQ(session.remaining(Steady{1000 + c.elapsed}), c.remaining);
    }
}

const std::string officeApplied = "Learn range applied: -90 dBm for Office";

TEST(LearnSessionTest, WalkFinishesByItselfAfterThreeMinutesNeverLockingAndIsApplied) {
    // C is paused from the start, so hold gives values for A and B alone. The walk starts at 6 s
    // (0.5 + 5 + 0.5), which puts its end at 186 s.
    Rig rig(Config{.devices = {{"A"}, {"B"}, {"C", true}}, .delay = 10});
    rig.start();
    rig.run(0.5);
    rig.hold({-60, -60}, 5);
    rig.run(0.5);
    ASSERT_TRUE(rig.live(1).armed);
    // Drops the lines gathered so far, so the next comparison sees nothing but what startLearning
    // writes.
    events(rig);

    rig.core->startLearning();
    EXPECT_EQ(events(rig), Lines{"Learn range started (locking paused)"});
    ASSERT_TRUE(rig.core->learn().has_value());
    EXPECT_EQ(*rig.core->learn(), (LearnSession{.start = rig.at(6), .locationID = rig.core->mode().id}));

    // A walks away and stays far for the whole walk; B falls silent.
    rig.hold({-84, std::nullopt}, 179);
    // This is 185 s, one second short of the full walk; the next hold completes it.
    EXPECT_FALSE(rig.core->learn()->finished);
    EXPECT_FALSE(rig.saw("> learn done"));
    rig.hold({-84, std::nullopt}, 1);
    const std::string finished = "Learn range finished: A floor -84, B floor \u2013; suggest -90";
    EXPECT_TRUE(rig.sawAt(186, finished));
    Lines lines = events(rig);
    // Guards the step back by two from the end, which is undefined on a shorter list. The result
    // has to be logged before the walk is announced as done.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{finished, "> learn done"}));
    ASSERT_TRUE(rig.core->learn().has_value());
    // A copy, so that the engine's session can be compared with this state later on.
    const LearnSession walk = *rig.core->learn();
    EXPECT_TRUE(walk.finished);
    EXPECT_EQ(walk.samples.at(deviceId(1)), std::vector<int>(180, -84));
    EXPECT_GT(walk.samples.at(deviceId(2)).size(), 0u); // until its readings aged out
    // Fewer than ten samples is what leaves B with a dash for its floor, so the suggestion of -90
    // rests on A alone: -84 less six.
    EXPECT_LT(walk.samples.at(deviceId(2)).size(), 10u);
    EXPECT_EQ(walk.samples.count(deviceId(3)), 0u); // paused
    // Every reading as it came, timed from the start of the walk: what an estimate replays.
    const auto& readings = walk.readings.at(deviceId(1));
    ASSERT_GE(readings.size(), 180u);
    EXPECT_TRUE(std::all_of(readings.begin(), readings.end(), [](const WalkReading& r) {
        return r.dbm == -84 && r.ad && r.at >= 0 && r.at <= 180;
    }));
    // Two readings with the same time pass; one that is earlier than its predecessor fails.
    EXPECT_TRUE(std::is_sorted(readings.begin(), readings.end(),
                               [](const WalkReading& a, const WalkReading& b) { return a.at < b.at; }));
    // B has samples but no readings: samples can repeat a value heard before the walk, while a
    // reading needs something to arrive during it.
    EXPECT_EQ(walk.readings.count(deviceId(2)) + walk.readings.count(deviceId(3)), 0u);

    // Finished, the session stays until it is applied; nothing more is recorded and nothing locks.
    rig.hold({-84, std::nullopt}, 30);
    EXPECT_EQ(*rig.core->learn(), walk);
    EXPECT_EQ(rig.count(finished), 1);
    EXPECT_EQ(rig.count("> learn done"), 1);
    EXPECT_TRUE(rig.saw("A leaving (-84 dBm, threshold -70)"));
    EXPECT_EQ(rig.count("> lock screen"), 0);
    events(rig);

    // The suggestion can be dereferenced because A has a floor; without any floor it would be
    // empty.
    rig.core->applyLearned(*walk.suggestion(rig.core->activeDevices()));
    EXPECT_EQ(events(rig), Lines{officeApplied});
    EXPECT_FALSE(rig.core->learn().has_value());
    EXPECT_EQ(rig.core->mode().threshold, -90);
    EXPECT_EQ(rig.core->mode().learned, -90);
    EXPECT_TRUE(storedHas(rig, R"("threshold":-90,"delay":10,"builtIn":true,"learned":-90)"));
}

// The walk learned its suggestion: a range picked beside it is used, but only the suggestion is the
// location's learned range.
TEST(LearnSessionTest, ARangeOtherThanTheSuggestionIsUsedButNotLearned) {
    for (int picked : {-84, -78}) {
        SCOPED_TRACE(picked);
        Rig rig(Config{.devices = {{"A"}}});
        rig.start();
        rig.run(0.5);
        rig.core->startLearning();
        rig.hold({-72}, 12);
        rig.core->finishLearning();
        ASSERT_EQ(rig.core->learn()->suggestion(rig.core->activeDevices()), -78);
        rig.core->applyLearned(picked);
        EXPECT_TRUE(rig.saw("Learn range applied: " + std::to_string(picked) + " dBm for Office"));
        EXPECT_EQ(rig.core->mode().threshold, picked);
        EXPECT_EQ(rig.core->mode().learned, -78);
    }
}

TEST(LearnSessionTest, FinishingByHandIsNotAnnounced) {
    struct Case {
        int seconds; // of readings before finishing
        std::string line;
    };
    // Twelve seconds give twelve samples per device, enough for floors. Five seconds give five, so
    // both floors and the suggestion are missing. The line names a device by its customName where
    // it has one: Desk, not A.
    const Case cases[] = {
        {12, "Learn range finished: Desk floor -84, B floor -77; suggest -90"},
        {5, "Learn range finished: Desk floor \u2013, B floor \u2013; suggest none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Rig rig(Config{.devices = {{"A", false, R"("customName":"Desk")"}, {"B"}}});
        rig.start();
        rig.run(0.5);
        rig.core->startLearning();
        rig.hold({-84, -77}, c.seconds);
        events(rig);
        rig.core->finishLearning();
        EXPECT_EQ(events(rig), Lines{c.line});
        ASSERT_TRUE(rig.core->learn().has_value());
        const LearnSession walk = *rig.core->learn();
        EXPECT_TRUE(walk.finished);
        EXPECT_EQ(walk.samples.at(deviceId(1)).size(), std::size_t(c.seconds));

        // Well past the 180 s at which a running walk ends by itself: one finished by hand must
        // not change, log or announce anything more.
        rig.hold({-84, -77}, 200);
        EXPECT_EQ(*rig.core->learn(), walk);
        EXPECT_EQ(rig.count(c.line), 1);
        EXPECT_FALSE(rig.saw("> learn done"));
    }
}

TEST(LearnSessionTest, LearnedThresholdGoesToTheWalksLocation) {
    struct Case {
        const char* what;
        bool walk;                  // a session exists when applying
        bool deleteLab;             // Lab is deleted during the walk
        std::optional<int> changed; // the index of the location that takes the threshold
        std::string line;
    };
    const Case cases[] = {
        {"the walk began in Office, then Lab was chosen", true, false, 0,
         "Learn range applied: -88 dBm for Office"},
        {"no walk: the selected location", false, false, 1, "Learn range applied: -88 dBm for Lab"},
        {"the walk's location was deleted", true, true, std::nullopt, "Learn range applied: -88 dBm for ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{});
        rig.start();
        rig.run(10);
        if (c.deleteLab) {
            rig.sim.prompt.queue("Lab");
            rig.core->addLocation();
            rig.core->startLearning();
            rig.core->deleteLocation(rig.core->mode());
        } else {
            if (c.walk) rig.core->startLearning();
            rig.sim.prompt.queue("Lab");
            rig.core->addLocation();
        }
        rig.run(5);
        events(rig);
        Settings expected = rig.core->settings();
        if (c.changed) {
            expected.modes[std::size_t(*c.changed)].threshold = -88;
            // A walk too short for a suggestion learned nothing.
            if (!c.walk) expected.modes[std::size_t(*c.changed)].learned = -88;
        }

        rig.core->applyLearned(-88);
        EXPECT_EQ(events(rig), Lines{c.line});
        EXPECT_EQ(rig.core->settings(), expected);
        EXPECT_FALSE(rig.core->learn().has_value());
        EXPECT_EQ(rig.core->warmupUntil(), rig.now() + 4);
    }
}

// Applying or cancelling clears every far judgement and holds the lock back for four seconds.
TEST(LearnSessionTest, NoLockForFourSecondsAfterTheWalkEnds) {
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "applied" : "cancelled");
        Rig rig(Config{.devices = {{"A"}}, .delay = 2});
        rig.start();
        rig.run(0.5);
        rig.hold({-60}, 8);
        rig.run(0.5);
        // The walk starts at 9 s and is ended at 19 s, so the warm-up runs until 23 s.
        rig.core->startLearning();
        rig.hold({-90}, 10); // far the whole time, well past the delay
        ASSERT_TRUE(rig.live(1).far);
        ASSERT_EQ(rig.count("> lock screen"), 0);
        events(rig);

        // -70 is the threshold already in force, so -90 is far in both runs and they can share the
        // checks below.
        if (apply)
            rig.core->applyLearned(-70);
        else
            rig.core->cancelLearning();
        EXPECT_EQ(events(rig),
                  Lines{apply ? "Learn range applied: -70 dBm for Office" : "Learn range cancelled"});
        EXPECT_FALSE(rig.core->learn().has_value());
        EXPECT_FALSE(rig.live(1).far);
        // The phone stays armed although its far judgement is gone. That is why it can lock below
        // without having come near again.
        EXPECT_TRUE(rig.live(1).armed);
        EXPECT_EQ(rig.core->warmupUntil(), rig.at(23));

        rig.hold({-90}, 3); // far again from 20 s, the delay is over at 22 s
        EXPECT_EQ(rig.count("> lock screen"), 0);
        rig.hold({-90}, 1);
        EXPECT_TRUE(rig.sawAt(23, "LOCK: A away 2 s (location Office)"));
    }
}

TEST(LearnSessionTest, CommandsWithoutASession) {
    Rig rig(Config{.devices = {{"A"}}});
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 2);
    rig.hold({-90}, 1);
    ASSERT_TRUE(rig.live(1).far);
    events(rig);

    // Finishing without a session does nothing, not even a log line. Cancelling, below, still
    // logs, clears the far judgement and starts the warm-up.
    rig.core->finishLearning();
    EXPECT_FALSE(rig.core->learn().has_value());
    EXPECT_TRUE(events(rig).empty());

    rig.core->cancelLearning();
    EXPECT_EQ(events(rig), Lines{"Learn range cancelled"});
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_EQ(rig.core->warmupUntil(), rig.now() + 4);
}

// A new walk replaces the running one and its readings.
TEST(LearnSessionTest, StartingAgainBeginsAFreshWalk) {
    Rig rig(Config{.devices = {{"A"}}});
    rig.start();
    rig.run(0.5);
    rig.core->startLearning();
    rig.hold({-70}, 20);
    ASSERT_EQ(rig.core->learn()->samples.at(deviceId(1)).size(), 20u);
    rig.core->startLearning();
    // Compared with a session given just a start and a location: the new walk is timed from now.
    EXPECT_EQ(*rig.core->learn(), (LearnSession{.start = rig.now(), .locationID = rig.core->mode().id}));
    rig.hold({-70}, 170);
    EXPECT_FALSE(rig.core->learn()->finished); // 190 s after the first start, 170 s into the new walk
}

} // namespace
