// Screenshot mode's demo data: candidates added once by name, a reading and a history per watched device
// with device number 1's dip, a demo walk, and nothing at all outside screenshot mode.
#include <gtest/gtest.h>

#include "support/EngineRig.h"

namespace varnel::test {
namespace {

Config twoPhones() {
    Config config;
    config.devices = {{"Phone"}, {"Watch", false, "", "watch"}};
    config.enabled = false;
    return config;
}

std::vector<std::string> candidateNames(const Core& core) {
    std::vector<std::string> names;
    for (const auto& candidate : core.nearbyCandidates())
        names.push_back(candidate.name);
    return names;
}

TEST(Demo, FillsCandidatesOnceReadingsAndHistories) {
    Rig rig(twoPhones());
    rig.sim.arguments = {"varnel", "--snapshot", "/tmp/shots"};
    rig.start();
    rig.run(2);
    rig.core->demoFill();
    rig.core->demoFill();

    // Four candidates, each once; the two that are not Apple devices are never offered.
    EXPECT_EQ(rig.core->discovered().size(), 4u);
    EXPECT_EQ(candidateNames(*rig.core), (std::vector<std::string>{"iPad", "AirPods Max"}));
    EXPECT_TRUE(rig.core->settings().enabled);
    EXPECT_EQ(rig.core->warmupUntil(), Steady::distantPast());

    for (int n : {1, 2}) {
        const auto& history = rig.core->history().at(deviceId(n));
        ASSERT_EQ(history.size(), Core::historyLength);
        ASSERT_TRUE(rig.core->displayRSSI(deviceId(n)).has_value());
        EXPECT_NEAR(*rig.core->displayRSSI(deviceId(n)), n == 1 ? -52 : -63, 2);
    }
    // Device number 1 walked away for 30 samples: its dip stands well below the rest of its history.
    const auto& second = rig.core->history().at(deviceId(2));
    double dip = 0, rest = 0;
    for (std::size_t i = 0; i < second.size(); ++i)
        (i >= 200 && i < 230 ? dip : rest) += *second[i];
    EXPECT_LT(dip / 30 + 6, rest / 270);
    EXPECT_EQ(rig.sim.preferences.read("tolvane.varnel", "settings.v1"), settingsJson(twoPhones()));
}

// Each appearance's pass fills again: the second, started after a pass that took a while, shows the same
// states as the first, not devices whose readings have aged out.
TEST(Demo, EachFillIsAsFreshAsTheFirst) {
    Config config = twoPhones();
    config.enabled = true;
    Rig rig(config);
    rig.sim.arguments = {"varnel", "--snapshot", "/tmp/shots"};
    rig.start();
    rig.run(2);
    rig.core->demoFill();
    rig.run(1);
    for (int wait : {10, 40}) {
        SCOPED_TRACE(wait);
        rig.run(wait);
        rig.core->demoFill();
        for (int n : {1, 2}) {
            EXPECT_TRUE(rig.core->displayRSSI(deviceId(n)).has_value()) << n;
            EXPECT_EQ(rig.core->status(rig.core->settings().devices[std::size_t(n - 1)]).label(), "Near")
                << n;
        }
        EXPECT_EQ(candidateNames(*rig.core), (std::vector<std::string>{"iPad", "AirPods Max"}));
    }
}

TEST(Demo, WalkUnderWayFinishedAndCleared) {
    Rig rig(twoPhones());
    rig.sim.arguments = {"varnel", "--snapshot", "/tmp/shots"};
    rig.start();
    rig.core->demoLearn(Core::DemoWalk::walking);
    ASSERT_TRUE(rig.core->learn().has_value());
    EXPECT_DOUBLE_EQ(rig.core->learn()->elapsed(rig.now()), 75.0);
    EXPECT_FALSE(rig.core->learn()->finished);
    for (const auto& [id, values] : rig.core->learn()->samples) {
        ASSERT_EQ(values.size(), 75u);
        const int low = id == deviceId(1) ? -75 : -67;
        for (int v : values)
            EXPECT_TRUE(v >= low && v <= low + 12) << v;
    }
    const auto walking = *rig.core->learn();
    rig.core->demoLearn(Core::DemoWalk::finished);
    EXPECT_TRUE(rig.core->learn()->finished);
    EXPECT_EQ(rig.core->learn()->samples, walking.samples);
    rig.core->demoLearn(Core::DemoWalk::none);
    EXPECT_FALSE(rig.core->learn().has_value());
}

TEST(Demo, DoesNothingOutsideScreenshotMode) {
    Rig rig(twoPhones());
    rig.start();
    rig.core->demoFill();
    rig.core->demoLearn(Core::DemoWalk::walking);
    EXPECT_TRUE(rig.core->discovered().empty());
    EXPECT_TRUE(rig.core->history().empty() ||
                rig.core->history().at(deviceId(1)).size() < Core::historyLength);
    EXPECT_FALSE(rig.core->learn().has_value());
    EXPECT_FALSE(rig.core->settings().enabled);
}

} // namespace
} // namespace varnel::test
