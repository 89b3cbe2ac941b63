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
        if (c.ownLock) rig.core->lockScreen("test");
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

// A desktop that answers each way of asking for the lock as the test says, and locks when it says.
class ScriptedScreen final : public ScreenLock {
  public:
    struct Way {
        std::string name;
        LockAnswer answer;
        bool atOnce = false; // answers before lockNow returns
    };
    ScriptedScreen(sim::SimWorld& world, std::vector<Way> ways) : world_(world), ways_(std::move(ways)) {}

    std::vector<std::string> lockWays() override {
        std::vector<std::string> names;
        for (const Way& w : ways_)
            names.push_back(w.name);
        return names;
    }
    void lockNow(const std::string& way, std::function<void(LockAnswer)> answered) override {
        asked.push_back(way);
        for (const Way& w : ways_) {
            if (w.name != way) continue;
            if (w.atOnce) return answered(w.answer);
            world_.after(0.2, [answered, answer = w.answer] { answered(answer); });
        }
    }
    bool isScreenLocked() override { return locked_; }
    void subscribe(SessionEvents events) override { events_ = std::move(events); }
    void lock() {
        locked_ = true;
        events_.locked();
    }
    void unlock() {
        locked_ = false;
        events_.unlocked();
    }
    // Locked by a locker the engine has not heard from.
    void lockUnheard() { locked_ = true; }
    void lose(const std::string& source) {
        locked_ = false;
        events_.lockLost(source);
    }

    std::vector<std::string> asked;

  private:
    sim::SimWorld& world_;
    std::vector<Way> ways_;
    bool locked_ = false;
    SessionEvents events_;
};

// Each way of asking has 5 s to show a locked screen; one that is missing is skipped without a word, one that
// answers with an error is left at once. A lock seen while any way is being tried is our own.
TEST(LockingTest, EachWayOfAskingHasFiveSecondsToShowALockedScreen) {
    using Kind = LockAnswer::Kind;
    const std::vector<ScriptedScreen::Way> ways = {{"gone", {Kind::missing, {}}, true},
                                                   {"refuses", {Kind::refused, "not allowed"}},
                                                   {"takes", {Kind::asked, {}}},
                                                   {"takes too", {Kind::asked, {}}, true},
                                                   {"takes last", {Kind::asked, {}}}};
    struct Case {
        const char* what;
        std::optional<double> lockedAfter; // the desktop locks this long after our request
        std::vector<std::string> messages;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"never locked",
         std::nullopt,
         {"LOCK: test", "Lock not confirmed (refuses: not allowed)", "Lock not confirmed in 5 s (takes)",
          "Lock not confirmed in 5 s (takes too)", "Lock not confirmed in 5 s (takes last)",
          "Lock failed: not confirmed by any way"},
         {"gone", "refuses", "takes", "takes too", "takes last"}},
        {"locked by the last way, 12 s on",
         12.0,
         {"LOCK: test", "Lock not confirmed (refuses: not allowed)", "Lock not confirmed in 5 s (takes)",
          "Lock not confirmed in 5 s (takes too)", "Screen locked"},
         {"gone", "refuses", "takes", "takes too", "takes last"}},
        {"locked by the third way",
         3.0,
         {"LOCK: test", "Lock not confirmed (refuses: not allowed)", "Screen locked"},
         {"gone", "refuses", "takes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{.lockCount = 2});
        ScriptedScreen screen(rig.sim.world, ways);
        rig.start(screen);
        rig.run(10);
        rig.fresh();
        rig.core->lockScreen("test");
        EXPECT_TRUE(rig.core->confirmingLock());
        EXPECT_EQ(rig.core->settings().lockCount, 3);
        if (c.lockedAfter) {
            rig.run(*c.lockedAfter);
            screen.lock();
        }
        rig.run(25);
        auto messages = rig.fresh();
        std::erase_if(messages, [](const std::string& m) { return m.starts_with("RSSI "); });
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(screen.asked, c.asked);
        EXPECT_FALSE(rig.core->confirmingLock());
        EXPECT_EQ(rig.core->screenLocked(), c.lockedAfter.has_value());
        EXPECT_EQ(rig.core->settings().lockCount, c.lockedAfter ? 3 : 2);
        if (!c.lockedAfter) {
            EXPECT_EQ(rig.core->nextLockAllowed(), rig.at(10 + 0.2 + 3 * 5 + 10));
            EXPECT_FALSE(rig.core->lockedByUsAt().has_value());
            continue;
        }
        // Confirmed late, still ours: the bubble follows the unlock.
        screen.unlock();
        rig.run(1);
        EXPECT_EQ(rig.count("> welcome back"), 1);
    }
}

// A screen that a locker already shows locked is not asked for again: the lock is confirmed at once, and it
// is not ours (not counted, no welcome back).
TEST(LockingTest, AScreenAlreadyLockedIsNotAskedForAgain) {
    Rig rig(Config{});
    ScriptedScreen screen(rig.sim.world, {{"takes", {LockAnswer::Kind::asked, {}}}});
    rig.start(screen);
    rig.run(10);
    screen.lockUnheard();
    rig.fresh();
    rig.core->lockScreen("test");
    rig.run(6);
    auto messages = rig.fresh();
    std::erase_if(messages, [](const std::string& m) { return m.starts_with("RSSI "); });
    EXPECT_EQ(messages, (std::vector<std::string>{"LOCK: test", "Screen locked"}));
    EXPECT_TRUE(screen.asked.empty());
    EXPECT_FALSE(rig.core->confirmingLock());
    EXPECT_EQ(rig.core->settings().lockCount, 0);
    EXPECT_FALSE(rig.core->lockedByUsAt().has_value());
}

// Our lock, lost with the locker that showed it, is asked for again at once, starting with the way after
// the one asked last and round to it; the user is told when none locks again, and the day's count keeps
// the lock that was made. The user's own lock, lost, is asked for again from the first way, and the user
// told when none locks, whether or not a device is away.
TEST(LockingTest, ALostLockIsAskedForAgainFromTheNextWay) {
    using Kind = LockAnswer::Kind;
    const std::vector<ScriptedScreen::Way> ways = {{"logind", {Kind::asked, {}}},
                                                   {"screen saver", {Kind::asked, {}}},
                                                   {"xdg-screensaver", {Kind::refused, "exit status 4"}}};
    const std::string notice = "> notify critical \"Your screen is not locked\" \"Work iPhone went away, but "
                               "Varnel could not lock the screen. Lock it by hand.\"";
    for (const bool lockedAgain : {false, true}) {
        SCOPED_TRACE(lockedAgain ? "locked again by the next way that takes it" : "never locked again");
        Rig rig(phoneAt(10));
        ScriptedScreen screen(rig.sim.world, ways);
        rig.start(screen);
        rig.run(0.5);
        rig.hold({-60}, 8);
        while (!rig.core->confirmingLock())
            rig.hold({-90}, 1);
        rig.hold({-90}, 6);                // the first way has had its 5 s; the desktop locks on the second
        screen.lose("GNOME screen saver"); // another locker goes while the request is under way: it goes on
        EXPECT_TRUE(rig.core->confirmingLock());
        screen.lock();
        EXPECT_EQ(screen.asked, (std::vector<std::string>{"logind", "screen saver"}));
        EXPECT_TRUE(rig.saw("Lock lost (GNOME screen saver gone)"));
        rig.fresh();

        screen.lose("screen saver");
        EXPECT_TRUE(rig.core->screenLocked()) << "a lock is under way again";
        if (lockedAgain) {
            rig.hold({-90}, 3);
            screen.lock();
        }
        rig.hold({-90}, 15);
        auto messages = rig.fresh();
        std::erase_if(messages, [](const std::string& m) { return m.starts_with("RSSI "); });
        if (lockedAgain) {
            EXPECT_EQ(messages, (std::vector<std::string>{
                                    "Lock lost (screen saver gone)",
                                    "Lock not confirmed (xdg-screensaver: exit status 4)", "Screen locked"}));
            EXPECT_EQ(screen.asked.size(), 4u);
            screen.unlock();
            rig.run(1);
            EXPECT_EQ(rig.count("> welcome back"), 1) << "still our own lock";
        } else {
            EXPECT_EQ(
                messages,
                (std::vector<std::string>{
                    "Lock lost (screen saver gone)", "Lock not confirmed (xdg-screensaver: exit status 4)",
                    "Lock not confirmed in 5 s (logind)", "Lock not confirmed in 5 s (screen saver)",
                    "Lock failed: not confirmed by any way", "Told the user: screen not locked", notice}));
            EXPECT_EQ(screen.asked, (std::vector<std::string>{"logind", "screen saver", "xdg-screensaver",
                                                              "logind", "screen saver"}));
            EXPECT_FALSE(rig.core->screenLocked());
        }
        EXPECT_EQ(rig.core->settings().lockCount, 1);
    }

    // The user's own lock, the phone on the desk.
    Rig rig(phoneAt(10));
    ScriptedScreen screen(rig.sim.world, ways);
    rig.start(screen);
    rig.run(0.5);
    rig.hold({-60}, 8);
    screen.lock();
    rig.fresh();
    screen.lose("xscreensaver");
    rig.hold({-60}, 12);
    auto messages = rig.fresh();
    std::erase_if(messages, [](const std::string& m) { return m.starts_with("RSSI "); });
    EXPECT_EQ(
        messages,
        (std::vector<std::string>{
            "Lock lost (xscreensaver gone)", "Lock not confirmed in 5 s (logind)",
            "Lock not confirmed in 5 s (screen saver)", "Lock not confirmed (xdg-screensaver: exit status 4)",
            "Lock failed: not confirmed by any way", "Told the user: screen not locked",
            "> notify critical \"Your screen is not locked\" \"The screen locker stopped, and Varnel "
            "could not lock the screen again. Lock it by hand.\""}));
    EXPECT_EQ(screen.asked, (std::vector<std::string>{"logind", "screen saver", "xdg-screensaver"}));
    EXPECT_FALSE(rig.core->screenLocked());
    EXPECT_EQ(rig.core->settings().lockCount, 0);
}

// One notification per away episode: a retry that fails again says nothing more, and each retry is one
// line with the time away. A request still under way when the device comes back is withdrawn, asking no
// further way; once the device has been near, the next failure is a new episode.
TEST(LockingTest, TheUserIsToldOncePerAwayEpisode) {
    Rig rig(phoneAt(10));
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 8);
    rig.sim.screen.leaveUnconfirmed(true);
    const std::string lock = "LOCK: Work iPhone away 10 s (location Office)";
    const std::string notice = "> notify critical \"Your screen is not locked\" \"Work iPhone went away, but "
                               "Varnel could not lock the screen. Lock it by hand.\"";
    rig.hold({-90}, 100); // far from 9 s: requests at 19, 54 and 89 s
    EXPECT_EQ(rig.count(lock), 1);
    EXPECT_TRUE(rig.sawAt(54, "Lock retry 1: Work iPhone away 45 s")) << "10 s after the first chain ended";
    EXPECT_TRUE(rig.sawAt(89, "Lock retry 2: Work iPhone away 80 s"));
    EXPECT_EQ(rig.count("Lock failed: not confirmed by any way"), 2);
    EXPECT_EQ(rig.count(notice), 1);
    EXPECT_EQ(rig.count("Told the user: screen not locked"), 1);
    rig.fresh();
    rig.hold({-60}, 20); // back at the desk while the third chain runs (it would have run out at 114 s)
    const auto back = rig.fresh();
    const auto withdrawn = std::find(back.begin(), back.end(), "Lock request withdrawn: Work iPhone back");
    ASSERT_NE(withdrawn, back.end());
    EXPECT_EQ(std::count(withdrawn, back.end(), "> lock screen"), 0) << "no further way asked";
    EXPECT_EQ(rig.count("Lock failed: not confirmed by any way"), 2);
    EXPECT_FALSE(rig.core->screenLocked());
    EXPECT_EQ(rig.core->settings().lockCount, 0);
    rig.hold({-90}, 50);
    EXPECT_EQ(rig.count(lock), 2);
    EXPECT_EQ(rig.count(notice), 2);
}

TEST(LockingTest, SleepFreezesJudgementAndWakeStartsAfresh) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"Desk iPad"}, {"AirTag", false, "", "tag"}}, .delay = 1});
    rig.start();
    rig.run(0.5);
    rig.hold({-60, -55, -60}, 10);
    rig.sim.screen.sleep();
    EXPECT_TRUE(rig.saw("Computer sleeping"));
    rig.hold({-90, -55, -60}, 20);
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_EQ(rig.count("> lock screen"), 0);

    rig.sim.screen.wake(); // at 30.5 s
    EXPECT_TRUE(rig.saw("Computer woke"));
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
        rig.core->lockScreen("test");
        EXPECT_EQ(rig.core->settings().lockDay, c.day);
        EXPECT_EQ(rig.core->settings().lockCount, c.count);
        rig.run(2);
        rig.sim.screen.unlockedByUser();
        rig.core->lockScreen("test");
        EXPECT_EQ(rig.core->settings().lockDay, "2026-01-06");
        EXPECT_EQ(rig.core->settings().lockCount, c.count == 1 ? 2 : 1);
    }
}

TEST(LockingTest, ScreenshotModeNeverLocks) {
    Rig rig(Config{});
    rig.sim.arguments = {"--snapshot"};
    rig.start();
    rig.run(1);
    rig.core->lockScreen("test");
    rig.run(1);
    EXPECT_TRUE(rig.lines().empty());
    EXPECT_EQ(rig.core->settings().lockCount, 0);
    EXPECT_FALSE(rig.core->screenLocked());
}

} // namespace
