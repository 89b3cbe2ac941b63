// When low power operation is in force, the panel's button, the settings window's choices, and the reads it
// spaces out except during a learning walk.
#include <gtest/gtest.h>

#include "sim/SimRadio.h"
#include "support/EngineRig.h"
#include "support/Events.h"

namespace {

using namespace varnel;
using namespace varnel::test;

const std::string autoOn = "Low power mode on (auto: power saver on battery)";

Config lowPowerMode(const std::string& raw, std::vector<Watched> devices = {}) {
    return Config{.devices = std::move(devices), .more = R"("lowPowerModeSetting":")" + raw + "\""};
}

// The low power lines printed since the previous look.
std::vector<std::string> lowPowerLines(Rig& rig) {
    std::vector<std::string> lines = events(rig);
    std::erase_if(lines, [](const std::string& m) { return !m.starts_with("Low power "); });
    return lines;
}

void setPower(Rig& rig, bool battery, bool saver) {
    rig.sim.power.setBattery(battery);
    rig.sim.power.setSaver(saver);
}

TEST(LowPowerTest, DecisionFollowsModeSystemSavingAndOverride) {
    struct Case {
        const char* mode;
        bool battery, saver;
        bool override; // the user switched automatic low power off while it held
        bool active;
        std::vector<std::string> lines; // logged by the evaluation
    };
    const Case cases[] = {
        {"off", false, false, false, false, {}},
        {"off", true, true, false, false, {}},
        {"on", false, false, false, true, {"Low power mode on"}},
        {"on", true, true, false, true, {"Low power mode on"}},
        {"auto", false, false, false, false, {}},
        {"auto", true, false, false, false, {}},
        {"auto", false, true, false, false, {}}, // system power saving on mains power does not count
        {"auto", true, true, false, true, {autoOn}},
        {"auto", true, true, true, false, {}},
        {"auto", false, true, true, false, {}}, // the override is cleared
        {"auto", true, false, true, false, {}}, // the override is cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.battery ? " battery" : " mains") + (c.saver ? " saver" : "") +
                     (c.override ? " override" : ""));
        Rig rig(lowPowerMode(c.mode));
        if (c.override) {
            setPower(rig, true, true);
            rig.start();
            rig.run(1);
            rig.core->toggleLowPower();
            ASSERT_TRUE(rig.core->lowPowerOverride());
            lowPowerLines(rig);
            setPower(rig, c.battery, c.saver);
            rig.core->refreshPowerMode();
        } else {
            setPower(rig, c.battery, c.saver);
            rig.start();
            lowPowerLines(rig);
            EXPECT_FALSE(rig.core->lowPowerActive()); // until the first tick
            rig.run(1);
        }
        EXPECT_EQ(rig.core->lowPowerActive(), c.active);
        EXPECT_EQ(rig.core->lowPowerOverride(), c.override && c.battery && c.saver);
        EXPECT_EQ(lowPowerLines(rig), c.lines);
        // With no device watched the scan is only needed while low power operation is not in force.
        EXPECT_EQ(rig.sim.radio.isScanning(), !c.active);
    }
}

TEST(LowPowerTest, ButtonTurnsOnForGoodOverridesAutomaticOrTurnsOff) {
    struct Case {
        const char* what;
        const char* mode;
        bool saving; // on battery with system power saving
        bool activeBefore;
        LowPowerMode modeAfter;
        bool activeAfter;
        std::string line;
    };
    const Case cases[] = {
        {"automatic, not holding", "auto", false, false, LowPowerMode::on, true, "Low power mode on"},
        {"off", "off", true, false, LowPowerMode::on, true, "Low power mode on"},
        {"on", "on", false, true, LowPowerMode::off, false, "Low power mode off"},
        {"automatic, holding", "auto", true, true, LowPowerMode::automatic, false, "Low power mode off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(lowPowerMode(c.mode));
        setPower(rig, c.saving, c.saving);
        rig.start();
        rig.run(1);
        ASSERT_EQ(rig.core->lowPowerActive(), c.activeBefore);
        lowPowerLines(rig);
        rig.core->toggleLowPower();
        EXPECT_EQ(rig.core->lowPowerActive(), c.activeAfter);
        EXPECT_EQ(rig.core->settings().lowPowerMode(), c.modeAfter);
        EXPECT_TRUE(storedHas(rig, R"("lowPowerModeSetting":")" + std::string(rawValue(c.modeAfter)) + "\""));
        EXPECT_EQ(rig.core->lowPowerOverride(), c.modeAfter == LowPowerMode::automatic);
        EXPECT_EQ(lowPowerLines(rig), std::vector<std::string>{c.line});
    }
}

// The override holds while the automatic rule does; it is cleared by the first evaluation on mains power (the
// ten-tick check) or by the system switching power saving off (its notification), and automatic low power
// returns with the next evaluation in which the rule holds.
TEST(LowPowerTest, OverrideLastsUntilTheAutomaticRuleStopsHolding) {
    Rig rig(lowPowerMode("auto"));
    setPower(rig, true, true);
    rig.start();
    rig.run(1);
    ASSERT_TRUE(rig.sawAt(1, autoOn));
    rig.core->toggleLowPower();
    EXPECT_FALSE(rig.core->lowPowerActive());
    lowPowerLines(rig);

    rig.run(20); // ticks 11 and 21 evaluate
    EXPECT_FALSE(rig.core->lowPowerActive());
    EXPECT_TRUE(rig.core->lowPowerOverride());
    EXPECT_TRUE(lowPowerLines(rig).empty());

    rig.sim.power.setBattery(false); // no notification for the power source: the tick notices it
    rig.run(9.5);
    EXPECT_TRUE(rig.core->lowPowerOverride());
    rig.run(0.5);
    EXPECT_FALSE(rig.core->lowPowerOverride());
    rig.sim.power.setBattery(true);
    rig.run(9);
    EXPECT_FALSE(rig.core->lowPowerActive());
    rig.run(1);
    EXPECT_TRUE(rig.core->lowPowerActive());
    EXPECT_TRUE(rig.sawAt(41, autoOn));
    EXPECT_EQ(lowPowerLines(rig), std::vector<std::string>{autoOn});

    rig.run(2.5);
    rig.core->toggleLowPower();
    rig.sim.power.setSaver(false);
    EXPECT_FALSE(rig.core->lowPowerOverride());
    rig.sim.power.setSaver(true);
    EXPECT_TRUE(rig.core->lowPowerActive());
    EXPECT_EQ(lowPowerLines(rig), (std::vector<std::string>{"Low power mode off", autoOn}));
    EXPECT_EQ(rig.core->settings().lowPowerMode(), LowPowerMode::automatic);
}

TEST(LowPowerTest, ModeChoiceLogsItsTitleAndTheStateOnlyWhenItChanges) {
    Rig rig(lowPowerMode("auto"));
    setPower(rig, true, true);
    rig.start();
    rig.run(1);
    rig.core->toggleLowPower();
    lowPowerLines(rig);

    struct Step {
        LowPowerMode mode;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {LowPowerMode::automatic, {"Low power setting: Auto", autoOn}}, // choosing clears the override
        {LowPowerMode::automatic, {"Low power setting: Auto"}},
        {LowPowerMode::on, {"Low power setting: On"}},
        {LowPowerMode::off, {"Low power setting: Off", "Low power mode off"}},
    };
    for (const Step& s : steps) {
        rig.core->setLowPowerMode(s.mode);
        EXPECT_EQ(lowPowerLines(rig), s.lines);
        EXPECT_TRUE(storedHas(rig, R"("lowPowerModeSetting":")" + std::string(rawValue(s.mode)) + "\""));
    }
    rig.core->refreshPowerMode();
    rig.core->refreshPowerMode();
    EXPECT_TRUE(lowPowerLines(rig).empty());
}

TEST(LowPowerTest, NewIntervalIsLoggedAndStoredWithoutReevaluating) {
    Rig rig(lowPowerMode("auto"));
    setPower(rig, false, true);
    rig.start();
    rig.run(1);
    ASSERT_FALSE(rig.core->lowPowerActive());
    rig.sim.power.setBattery(true); // the rule holds from now, but no evaluation has seen it yet
    lowPowerLines(rig);

    rig.core->setLowPowerEvery(10);
    EXPECT_EQ(lowPowerLines(rig), std::vector<std::string>{"Low power checks every 10s"});
    EXPECT_FALSE(rig.core->lowPowerActive());
    EXPECT_EQ(rig.core->settings().lowPowerEvery(), 10);
    EXPECT_TRUE(storedHas(rig, R"("lowPowerEverySetting":10)"));

    rig.run(10); // tick 11
    EXPECT_TRUE(rig.core->lowPowerActive());
    EXPECT_EQ(rig.core->sampleEvery(), 10);
}

TEST(LowPowerTest, LearningWalkReadsTheSignalEveryTick) {
    Rig rig(lowPowerMode("on", {{"Work iPhone"}}));
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0});
    rig.start();
    rig.run(1.5); // between ticks, so each second below takes in the read its tick asked for
    ASSERT_TRUE(rig.core->lowPowerActive());
    ASSERT_TRUE(rig.live(1).lastSample.has_value()); // connected and read once

    // Counts the seconds of the next `seconds` in which a new read arrived.
    auto readsIn = [&rig](int seconds) {
        int reads = 0;
        for (int s = 0; s < seconds; ++s) {
            const Steady before = rig.live(1).lastSample->at;
            rig.run(1);
            if (rig.live(1).lastSample->at != before) ++reads;
        }
        return reads;
    };
    EXPECT_EQ(readsIn(10), 2); // every fifth tick

    rig.core->startLearning();
    EXPECT_EQ(rig.core->sampleEvery(), 1);
    EXPECT_DOUBLE_EQ(rig.core->smoothWindow(), 4.0);
    EXPECT_EQ(readsIn(10), 10);
    EXPECT_EQ(rig.core->learn()->samples.at(deviceId(1)).size(), 10u);
    EXPECT_TRUE(rig.core->lowPowerActive());

    rig.core->cancelLearning();
    EXPECT_EQ(rig.core->sampleEvery(), 5);
    EXPECT_EQ(readsIn(10), 2);
}

} // namespace
