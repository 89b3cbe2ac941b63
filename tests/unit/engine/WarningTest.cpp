// The heads-up before a walk-away lock: when it comes, whom it names, and everything that takes it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

const std::string warnOn = R"("warnBeforeLock":true)";

std::string headsUp(const std::string& device, int seconds) {
    return "> notify normal \"Locking in " + std::to_string(seconds) + " s\" \"" + device + " is away\"";
}

// Every notification shown so far.
long notices(const Rig& rig) {
    const auto lines = rig.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.starts_with("> notify"); });
}

TEST(WarningTest, ComesOnceHalfwayThroughTheDelayAndGoesWithTheLock) {
    struct Case {
        const char* name;
        int delay;
        bool on;
        std::optional<int> warnedAt; // seconds into the run; the phone is far from 9 s
        int left;
    };
    const Case cases[] = {
        {"an even delay", 10, true, 14, 5},
        {"an odd delay rounds the half down", 5, true, 11, 3},
        {"a one-second delay warns at once", 1, true, 9, 1},
        {"no delay leaves no time to warn", 0, true, std::nullopt, 0},
        {"off unless asked for", 10, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .delay = c.delay, .more = c.on ? warnOn : ""});
        rig.start();
        rig.run(0.5);
        rig.hold({-60}, 8);
        rig.hold({-90}, c.delay + 5);
        ASSERT_TRUE(rig.sawAt(9, "Work iPhone leaving (-90 dBm, threshold -70)"));
        const std::string lock = "LOCK: Work iPhone away " + std::to_string(c.delay) + " s (location Office)";
        ASSERT_TRUE(rig.sawAt(9 + c.delay, lock));
        if (!c.warnedAt) {
            EXPECT_EQ(notices(rig), 0);
            EXPECT_EQ(rig.count("> withdraw"), 0);
            continue;
        }
        const std::string said = "Warned: Work iPhone away, locking in " + std::to_string(c.left) + " s";
        EXPECT_TRUE(rig.sawAt(*c.warnedAt, said));
        EXPECT_EQ(rig.count(said), 1);
        EXPECT_EQ(rig.count(headsUp("Work iPhone", c.left)), 1);
        // Taken back as the lock is asked for, and only then.
        const auto lines = rig.lines();
        const auto withdrawn = std::find(lines.begin(), lines.end(), "> withdraw");
        ASSERT_NE(withdrawn, lines.end());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "> withdraw"), 1);
        ASSERT_NE(withdrawn + 1, lines.end());
        EXPECT_EQ(*(withdrawn + 1), rig.stamped(9 + c.delay, lock));
    }
}

// Of two devices far at once, the heads-up names the one that locks first; when it comes back, the other's
// takes its place, without the notification going first.
TEST(WarningTest, NamesTheDeviceThatLocksFirst) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"Desk iPad"}}, .delay = 10, .more = warnOn});
    rig.start();
    rig.run(0.5);
    rig.hold({-60, -55}, 8);
    rig.hold({-90, -55}, 1); // the phone far from 9 s
    rig.hold({-90, -90}, 6); // the iPad far from 10 s
    EXPECT_TRUE(rig.sawAt(14, "Warned: Work iPhone away, locking in 5 s"));
    rig.fresh();
    rig.hold({-60, -90}, 2);
    EXPECT_TRUE(rig.sawAt(16, "Warned: Desk iPad away, locking in 4 s"));
    const auto now = rig.fresh();
    EXPECT_EQ(std::count(now.begin(), now.end(), headsUp("Desk iPad", 4)), 1);
    EXPECT_EQ(std::count(now.begin(), now.end(), "> withdraw"), 0);
    rig.hold({-60, -90}, 4);
    EXPECT_TRUE(rig.sawAt(20, "LOCK: Desk iPad away 10 s (location Office)"));
    EXPECT_EQ(rig.count("> withdraw"), 1);
}

// Whatever ends the away episode, or the judging of it, takes the heads-up back at once or at the next
// tick, and no new one comes while the reason lasts.
TEST(WarningTest, IsTakenBackWhenItNoLongerHolds) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> act;
        int dbm = -90; // the phone's signal afterwards
    };
    const Case cases[] = {
        {"the phone comes back", [](Rig&) {}, -60},
        {"protection is paused", [](Rig& r) { r.core->pause(60); }},
        {"protection is switched off", [](Rig& r) { r.core->setEnabled(false); }},
        {"the switch is turned off", [](Rig& r) { r.core->setWarnBeforeLock(false); }},
        {"the phone is paused", [](Rig& r) { r.core->togglePause(r.device(1)); }},
        {"the user locks the screen", [](Rig& r) { r.sim.screen.lockedByUser(); }},
        {"the computer sleeps", [](Rig& r) { r.sim.screen.sleep(); }},
        {"a learning walk starts", [](Rig& r) { r.core->startLearning(); }},
        {"the program ends", [](Rig& r) { r.core.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .delay = 10, .more = warnOn});
        rig.start();
        rig.run(0.5);
        rig.hold({-60}, 8);
        rig.hold({-90}, 6);
        ASSERT_TRUE(rig.sawAt(14, "Warned: Work iPhone away, locking in 5 s"));
        rig.fresh();
        c.act(rig);
        if (rig.core) rig.hold({c.dbm}, 4);
        const auto after = rig.fresh();
        EXPECT_EQ(std::count(after.begin(), after.end(), "> withdraw"), 1);
        EXPECT_EQ(notices(rig), 1);
        EXPECT_EQ(rig.count("> lock screen"), 0);
    }
}

} // namespace
