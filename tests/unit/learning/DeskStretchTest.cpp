// The minutes at the desk a walk adds to its own readings: how far back they reach, and what breaks them.
#include <gtest/gtest.h>

#include <functional>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

// An engine watching one phone 10 dB above the threshold, heard twice a second.
struct DeskRig : Rig {
    DeskRig() : Rig(Config{.devices = {{"Work iPhone"}}, .threshold = -70, .delay = 10}) {
        sim.screen.unlockAfter(5);
        sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .rssi = -60});
        start();
    }
    // Starts a walk now and gives back what it took from the desk.
    LearnSession walk() {
        core->startLearning();
        return *core->learn();
    }
};

TEST(DeskStretchTest, AWalkTakesUpToTenMinutesAtTheDeskBeforeIt) {
    for (double desk : {120.0, 1800.0}) {
        SCOPED_TRACE(desk);
        DeskRig rig;
        rig.run(desk + 0.5);
        const LearnSession walk = rig.walk();
        const double expected = std::min(desk, 600.0);
        EXPECT_NEAR(walk.before, expected, 2);
        const auto& readings = walk.readings.at(deviceId(1));
        ASSERT_FALSE(readings.empty());
        EXPECT_NEAR(readings.front().at, -expected, 2);
        EXPECT_LE(readings.back().at, 0);
        // Advertised twice a second and read over the link once.
        EXPECT_NEAR(double(readings.size()), 3 * expected, 0.02 * 3 * expected + 6);

        // The walk's own readings follow, and the next walk starts with no desk time at all.
        rig.run(30);
        EXPECT_GT(rig.core->learn()->readings.at(deviceId(1)).back().at, 29);
        EXPECT_EQ(rig.walk().before, 0);
    }
}

TEST(DeskStretchTest, AnyBreakStartsTheDeskTimeAgain) {
    struct Case {
        const char* what;
        std::function<void(DeskRig&)> act; // at 300 s
        double over = 0;                   // when the break ends; none: no break
    };
    const Case cases[] = {
        {"nothing", [](DeskRig&) {}},
        {"a body block shorter than the delay",
         [](DeskRig& r) {
             r.sim.radio.setSignal(deviceId(1), -90);
             r.run(6);
             r.sim.radio.setSignal(deviceId(1), -60);
         }},
        {"the phone is away and the screen locks",
         [](DeskRig& r) {
             r.sim.radio.setSignal(deviceId(1), -90);
             r.run(30);
             r.sim.radio.setSignal(deviceId(1), -60);
         },
         330},
        {"the user locks the screen",
         [](DeskRig& r) {
             r.sim.screen.lockedByUser();
             r.run(10);
             r.sim.screen.unlockedByUser();
         },
         310},
        {"protection is paused for a minute", [](DeskRig& r) { r.core->pause(60); }, 360},
        {"the phone is out of range for a while",
         [](DeskRig& r) {
             r.sim.radio.setInRange(deviceId(1), false);
             r.run(20);
             r.sim.radio.setInRange(deviceId(1), true);
         },
         330}, // once connected again
        {"low power for a minute",
         [](DeskRig& r) {
             r.core->setLowPowerMode(LowPowerMode::on);
             r.run(60);
             r.core->setLowPowerMode(LowPowerMode::off);
         },
         360},
        {"another location for a while",
         [](DeskRig& r) {
             r.sim.prompt.queue("Lab");
             r.core->addLocation();
             r.run(99);
             r.core->select(r.core->settings().modes[0]);
         },
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeskRig rig;
        rig.run(300.5);
        c.act(rig);
        rig.run(600.5 - rig.elapsed());
        // The desk time begins again within a few seconds of the break's end, once the phone is near again.
        EXPECT_NEAR(rig.walk().before, c.over == 0 ? 600 : 600 - c.over, 8);
    }
}

TEST(DeskStretchTest, TheWallClockSetEitherWayChangesNeitherTheDeskTimeNorItsReadings) {
    for (double step : {-7200.0, 7200.0}) {
        SCOPED_TRACE(step);
        DeskRig rig;
        rig.run(300);
        rig.sim.world.setWall(step);
        rig.run(300.5);
        const LearnSession walk = rig.walk();
        EXPECT_NEAR(walk.before, 600, 2);
        const auto& readings = walk.readings.at(deviceId(1));
        EXPECT_NEAR(readings.front().at, -600, 2);
        EXPECT_NEAR(double(readings.size()), 3 * 600.0, 0.02 * 3 * 600 + 6);
    }
}

} // namespace
