// Numbers at the ends of their range in stored settings (a hand-edited or damaged file): the engine works
// with them as stored, without arithmetic that wraps or conversions that are undefined. The sanitizer build
// turns any such slip into a failure here.
#include <gtest/gtest.h>

#include <limits>

#include "support/EngineRig.h"
#include "support/Events.h"

namespace {

using namespace varnel;
using namespace varnel::test;

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

// A threshold no reading reaches: the device is far once and stays so; it never comes "back".
TEST(StoredExtremesTest, ThresholdAtTheTopIsFarOnceAndNeverBack) {
    Rig rig(Config{.devices = {{"Work iPhone"}}, .threshold = intMax});
    rig.start();
    rig.run(0.5);
    rig.hold({-40}, 20);
    EXPECT_EQ(rig.count("Work iPhone leaving (-40 dBm, threshold 2147483647)"), 1);
    EXPECT_FALSE(rig.saw("Work iPhone back (-40 dBm)"));
    EXPECT_FALSE(rig.live(1).armed);
}

TEST(StoredExtremesTest, DailyLockCountStopsAtItsLargestValue) {
    Rig rig(Config{.devices = {{"Work iPhone"}}, .lockCount = intMax});
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 8);
    rig.hold({-90}, 12);
    ASSERT_TRUE(rig.saw("LOCK: Work iPhone away 10 s (location Office)"));
    EXPECT_EQ(rig.core->settings().lockCount, intMax);
    EXPECT_TRUE(storedHas(rig, R"("lockCount":2147483647)"));
}

// A pause end far beyond any calendar, and delays at both ends.
TEST(StoredExtremesTest, FarPauseEndAndExtremeDelaysAreShownAndKept) {
    {
        SCOPED_TRACE("pause end 1e19 s after 2001");
        Rig rig(Config{.devices = {{"Work iPhone"}}, .enabled = false, .more = R"("pausedUntil":1e19)"});
        rig.start();
        rig.run(5);
        EXPECT_EQ(rig.core->statusLine(), "Paused until 23:59");
        EXPECT_FALSE(rig.saw("Pause ended"));
    }
    for (int delay : {intMax, intMin}) {
        SCOPED_TRACE(delay);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .delay = delay});
        rig.start();
        rig.run(0.5);
        rig.hold({-60}, 8);
        rig.hold({-90}, 3);
        if (delay == intMax) {
            EXPECT_EQ(rig.status(1), (DeviceStatus{DeviceStatus::leaving, intMax - 2}));
            EXPECT_FALSE(rig.saw("LOCK: Work iPhone away 2147483647 s (location Office)"));
        } else {
            EXPECT_TRUE(rig.saw("LOCK: Work iPhone away -2147483648 s (location Office)"));
        }
    }
}

} // namespace
