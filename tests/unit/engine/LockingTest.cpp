// When the tick locks, and how the engine follows locks, unlocks, sleep and wake.
#include <gtest/gtest.h>

#include <functional>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

const std::string phoneLock = "LOCK: Work iPhone away 10 s (location Home Office)";

Config phoneAt(int delay, std::string location = "Office") {
    return Config{.devices = {{"Work iPhone"}}, .delay = delay, .location = std::move(location)};
}

TEST(LockingTest, LocksOnTheFirstTickTheArmedDeviceHasBeenFarForTheDelay) {
    Rig rig(phoneAt(10, "Home Office"));
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 8);
    rig.hold({-90}, 10); // far from the tick at 9 s
    ASSERT_TRUE(rig.sawAt(9, "Work iPhone leaving (-90 dBm, threshold -70)"));
    EXPECT_FALSE(rig.saw(phoneLock));
    EXPECT_FALSE(rig.core->screenLocked());
    rig.hold({-90}, 1);
    EXPECT_TRUE(rig.sawAt(19, phoneLock));
    EXPECT_EQ(rig.core->settings().lockCount, 1);
    EXPECT_NE(rig.sim.preferences.read("tolvane.varnel", "settings.v1")->find(R"("lockCount":1)"),
              std::string::npos);
    EXPECT_TRUE(rig.core->screenLocked()); // at once, before the system's notification
    EXPECT_EQ(rig.core->lockedByUsAt(), rig.at(19));
    rig.hold({-90}, 60);
    EXPECT_EQ(rig.count(phoneLock), 1);
    EXPECT_EQ(rig.count("> lock screen"), 1);
    EXPECT_EQ(rig.count("Screen locked"), 1);
}

TEST(LockingTest, OneFarDeviceIsEnoughWhileAnotherStaysNear) {
    Rig rig(Config{.devices = {{"Desk iPad"}, {"Work iPhone"}}, .delay = 10});
    rig.start();
    rig.run(0.5);
    rig.hold({-55, -60}, 8);
    rig.hold({-55, -90}, 11);
    EXPECT_TRUE(rig.sawAt(19, "LOCK: Work iPhone away 10 s (location Office)"));
    EXPECT_FALSE(rig.live(1).far);
}

TEST(LockingTest, WarmUpPostponesTheLockToItsEnd) {
    Rig rig(phoneAt(1));
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 1);
    rig.hold({-90}, 8); // far from 2 s; the start's warm-up lasts until 6 s
    EXPECT_TRUE(rig.sawAt(2, "Work iPhone leaving (-90 dBm, threshold -70)"));
    EXPECT_TRUE(rig.sawAt(6, "LOCK: Work iPhone away 1 s (location Office)"));
    EXPECT_EQ(rig.count("LOCK: Work iPhone away 1 s (location Office)"), 1);
}

// Devices are still judged and logged in these cases; only the lock is held back.
TEST(LockingTest, NoLockForALockedScreenOrAnUnarmedDevice) {
    struct Case {
        const char* what;
        bool nearFirst;
        std::function<void(Rig&)> before;
    };
    const Case cases[] = {
        {"screen locked by the user", true, [](Rig& rig) { rig.sim.screen.lockedByUser(); }},
        {"never near, so never armed", false, [](Rig&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(phoneAt(5));
        rig.start();
        rig.run(0.5);
        if (c.nearFirst) rig.hold({-60}, 8);
        c.before(rig);
        rig.hold({-90}, 60);
        EXPECT_TRUE(rig.live(1).far);
        EXPECT_TRUE(rig.saw("Work iPhone leaving (-90 dBm, threshold -70)"));
        EXPECT_EQ(rig.count("> lock screen"), 0);
        EXPECT_EQ(rig.core->settings().lockCount, 0);
    }
}

// Which lock notifications belong to the application's own lock, and the welcome-back bubble that ends it.
TEST(LockingTest, WelcomeBackOnlyWhenTheUnlockEndsOurOwnLock) {
    struct Case {
        const char* what;
        bool ownLock;
        std::optional<double> handLockAfter; // a lock notification this long after our lock
        bool bubble;
    };
    const Case cases[] = {
        {"the user locks by hand", false, 0.0, false},
        {"our lock and its notification", true, std::nullopt, true},
        {"a second notification 10 s after our lock still counts as ours", true, 10.0, true},
        {"a notification 20 s after our lock is not ours", true, 20.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{});
        rig.start();
        rig.run(10);
        rig.fresh();
        if (c.ownLock) rig.core->lockMac("test");
        if (c.handLockAfter) {
            rig.run(*c.handLockAfter);
            rig.sim.screen.lockedByUser();
        }
        rig.run(30);
        EXPECT_TRUE(rig.core->screenLocked());
        EXPECT_EQ(rig.core->lockedByUsAt().has_value(), c.bubble);
        rig.sim.screen.unlockedByUser();
        EXPECT_FALSE(rig.core->screenLocked());
        EXPECT_FALSE(rig.core->lockedByUsAt().has_value());
        EXPECT_EQ(rig.core->warmupUntil(), rig.now() + 3);
        rig.run(0.7);
        EXPECT_EQ(rig.count("> welcome back"), 0);
        rig.run(0.1);
        EXPECT_EQ(rig.count("> welcome back"), c.bubble ? 1 : 0);
        rig.run(10);
        EXPECT_EQ(rig.count("> welcome back"), c.bubble ? 1 : 0);
        auto messages = rig.fresh();
        messages.erase(std::remove_if(messages.begin(), messages.end(),
                                      [](const std::string& m) { return m.starts_with("RSSI "); }),
                       messages.end());
        std::vector<std::string> expected;
        if (c.ownLock) expected = {"LOCK: test", "> lock screen", "Screen locked"};
        if (c.handLockAfter) expected.push_back("Screen locked");
        expected.push_back("Screen unlocked");
        if (c.bubble) expected.push_back("> welcome back");
        EXPECT_EQ(messages, expected);
    }
}

// A device still far at the unlock is disarmed and cannot lock again until it has been near; one that came
// back while the screen was locked stays armed.
TEST(LockingTest, UnlockDisarmsDevicesThatAreStillAway) {
    for (bool backBeforeUnlock : {false, true}) {
        SCOPED_TRACE(backBeforeUnlock ? "back before the unlock" : "still away at the unlock");
        Rig rig(Config{.devices = {{"Desk iPad"}, {"Work iPhone"}}, .delay = 10});
        rig.start();
        rig.run(0.5);
        rig.hold({-55, -60}, 8);
        rig.hold({-55, -90}, 11);
        ASSERT_EQ(rig.count("LOCK: Work iPhone away 10 s (location Office)"), 1);
        if (backBeforeUnlock) rig.hold({-55, -60}, 5);
        rig.fresh();
        rig.sim.screen.unlockedByUser();
        const std::string ignored = "Work iPhone still away after unlock, ignored until it comes back";
        EXPECT_EQ(rig.count(ignored), backBeforeUnlock ? 0 : 1);
        EXPECT_EQ(rig.count("Desk iPad still away after unlock, ignored until it comes back"), 0);
        EXPECT_TRUE(rig.live(1).armed);
        EXPECT_EQ(rig.live(2).armed, backBeforeUnlock);
        if (backBeforeUnlock) continue;

        EXPECT_EQ(rig.status(2).label(), "Away");
        rig.hold({-55, -90}, 120);
        EXPECT_EQ(rig.count("LOCK: Work iPhone away 10 s (location Office)"), 1);
        EXPECT_EQ(rig.count(ignored), 1);
        rig.hold({-55, -55}, 3);
        EXPECT_TRUE(rig.saw("Work iPhone back (-55 dBm)"));
        EXPECT_TRUE(rig.live(2).armed);
        rig.hold({-55, -90}, 11);
        EXPECT_EQ(rig.count("LOCK: Work iPhone away 10 s (location Office)"), 2);
    }
}

TEST(LockingTest, SleepFreezesJudgementAndWakeStartsAfresh) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"Desk iPad"}, {"AirTag", false, "", "tag"}}, .delay = 1});
    rig.start();
    rig.run(0.5);
    rig.hold({-60, -55, -60}, 10);
    rig.sim.screen.sleep();
    EXPECT_TRUE(rig.saw("Mac sleeping"));
    rig.hold({-90, -55, -60}, 20);
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_EQ(rig.count("> lock screen"), 0);

    rig.sim.screen.wake(); // at 30.5 s
    EXPECT_TRUE(rig.saw("Mac woke"));
    EXPECT_EQ(rig.core->warmupUntil(), rig.at(38.5));
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const Live& live = rig.live(n);
        EXPECT_TRUE(live.samples.empty());
        EXPECT_FALSE(live.lastSample.has_value());
        EXPECT_EQ(live.trackedSince, rig.now());
        EXPECT_FALSE(live.far);
        EXPECT_FALSE(live.farSince.has_value());
        EXPECT_TRUE(live.armed);
    }
    // The phone is gone, the iPad is near and the tag stays silent.
    for (int s = 0; s < 8; ++s) {
        rig.record(1, -90);
        rig.record(2, -55);
        rig.run(s < 7 ? 1.0 : 0.9); // the last check at 38.4 s
        EXPECT_EQ(rig.count("> lock screen"), 0) << rig.elapsed();
        EXPECT_EQ(rig.status(2).label(), "Searching") << rig.elapsed();
        EXPECT_EQ(rig.status(3).label(), "Searching") << rig.elapsed();
    }
    EXPECT_TRUE(rig.sawAt(31, "Work iPhone leaving (-90 dBm, threshold -70)"));
    rig.run(0.1);
    EXPECT_EQ(rig.status(2).label(), "Near");
    EXPECT_EQ(rig.status(3).label(), "Not found");
    rig.run(0.5);
    EXPECT_TRUE(rig.sawAt(39, "LOCK: Work iPhone away 1 s (location Office)"));
}

// The daily count belongs to the day of the lock, also when no tick has rolled the day over yet.
TEST(LockingTest, FirstLockOfANewDayCountsOne) {
    struct Case {
        double lockAfter; // seconds after 23:59:50.3
        const char* day;
        int count;
    };
    const Case cases[] = {
        {9.2, "2026-01-05", 5}, // 23:59:59.5
        {9.8, "2026-01-06", 1}, // 00:00:00.1, before the tick at 00:00:00.3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        Rig rig(Config{.lockCount = 4}, kStart + 53990.3);
        rig.start();
        rig.run(c.lockAfter);
        rig.core->lockMac("test");
        EXPECT_EQ(rig.core->settings().lockDay, c.day);
        EXPECT_EQ(rig.core->settings().lockCount, c.count);
        rig.run(2);
        rig.sim.screen.unlockedByUser();
        rig.core->lockMac("test");
        EXPECT_EQ(rig.core->settings().lockDay, "2026-01-06");
        EXPECT_EQ(rig.core->settings().lockCount, c.count == 1 ? 2 : 1);
    }
}

TEST(LockingTest, ScreenshotModeNeverLocks) {
    Rig rig(Config{});
    rig.sim.arguments = {"--snapshot"};
    rig.start();
    rig.run(1);
    rig.core->lockMac("test");
    rig.run(1);
    EXPECT_TRUE(rig.lines().empty());
    EXPECT_EQ(rig.core->settings().lockCount, 0);
    EXPECT_FALSE(rig.core->screenLocked());
}

} // namespace
