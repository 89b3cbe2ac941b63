// What each device is doing, the overall shield and the one line that says so.
#include <gtest/gtest.h>

#include <functional>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

// Labels come back in the order of settings().devices, so an expected list must name the devices
// in the order the Config does.
std::vector<std::string> labels(const Rig& rig) {
    std::vector<std::string> all;
    for (const auto& device : rig.core->settings().devices)
        all.push_back(rig.core->status(device).label());
    return all;
}

TEST(StatusTest, WarmUpReadsSearchingNeverNotFound) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"Desk iPad"}}});
    rig.start();
    rig.run(0.5);
    // An empty reading leaves that device silent for the whole stretch. Until the warm-up ends,
    // the phone heard at -60 and the silent iPad must read the same, since silence proves nothing
    // yet.
    rig.hold({-60, std::nullopt}, 5);
    EXPECT_EQ(labels(rig), (std::vector<std::string>{"Searching", "Searching"})); // 5.5 s, warm-up until 6 s
    rig.hold({-60, std::nullopt}, 1);
    EXPECT_EQ(labels(rig), (std::vector<std::string>{"Near", "Not found"}));
}

TEST(StatusTest, LeavingCountsDownInWholeSecondsAndStopsAtZero) {
    struct Case {
        int delay;
        int nearFor; // seconds of near readings before the device leaves; it is far from the next tick
        // Times must ascend within a case: the loop below moves a single clock forward from one
        // check to the next.
        std::vector<std::pair<double, std::string>> checks; // seconds since far, label
    };
    // Remaining time is rounded up. With a delay of 10, 7.5 s after far leaves 2.5 s and reads 3s,
    // and 9.9 s leaves 0.1 s and still reads 1s. Once the delay is used up but no lock has come,
    // the label holds at 0s instead of going negative.
    const Case cases[] = {
        {10, 8, {{0.5, "Leaving 10s"}, {7.5, "Leaving 3s"}, {9.9, "Leaving 1s"}, {10.5, "Away"}}},
        // Far at 2 s; the start's warm-up holds the lock back until 6 s.
        {1, 1, {{0.5, "Leaving 1s"}, {1.5, "Leaving 0s"}, {3.5, "Leaving 0s"}, {4.5, "Away"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .delay = c.delay});
        rig.start();
        rig.run(0.5);
        rig.hold({-60}, c.nearFor);
        // The four weak readings arrive at one instant, half a second after a whole second. The
        // run that follows brings the clock to the next tick, where the device is judged far: 0.5
        // + 8 + 0.5 = 9 s in the first case, 2 s in the second.
        rig.record(1, -90);
        rig.record(1, -90);
        rig.record(1, -90);
        rig.record(1, -90);
        rig.run(0.5);
        // Stops here if the device is not far, because farSince is dereferenced next.
        ASSERT_TRUE(rig.live(1).far);
        const Steady farSince = *rig.live(1).farSince;
        for (const auto& [after, label] : c.checks) {
            SCOPED_TRACE(after);
            // Runs to an absolute moment, so time spent on earlier checks does not add up. No
            // readings arrive in between, and the countdown is expected to go on through the gap.
            rig.run(farSince + after - rig.now());
            rig.record(1, -90);
            EXPECT_EQ(rig.status(1).label(), label); // "Away" once the screen is locked
        }
    }
}

TEST(StatusTest, ShieldAndStatusLine) {
    struct Case {
        const char* what;
        Config config;
        std::function<void(Rig&)> play; // starts 0.5 s after the start
        std::vector<std::string> devices;
        Shield shield;
        std::string line;
    };
    const std::string noBluetoothLock = R"("lockOnBluetoothOffSetting":false)";
    const Case cases[] = {
        {"warm-up",
         Config{.devices = {{"Work iPhone"}}},
         [](Rig& rig) { rig.hold({-60}, 3); },
         {"Searching"},
         Shield::checking,
         "Searching\u2026"},
        {"near and armed",
         Config{.devices = {{"Work iPhone"}}},
         [](Rig& rig) { rig.hold({-60}, 8); },
         {"Near"},
         Shield::covered,
         "Armed"},
        {"one paused, the other far with the countdown running",
         Config{.devices = {{"Desk iPad", true}, {"Work iPhone"}}},
         [](Rig& rig) {
             // Near until 8.5 s and far from the tick at 9 s, so the 10 s delay ends at 19 s. The
             // script stops at 16.5 s with 2.5 s left, shown as 3s.
             rig.hold({std::nullopt, -60}, 8);
             rig.hold({std::nullopt, -90}, 8);
         },
         {"Paused", "Leaving 3s"},
         Shield::lockingSoon,
         "Locking in 3s"},
        {"two countdowns: the smallest",
         Config{.devices = {{"Desk iPad"}, {"Work iPhone"}}},
         [](Rig& rig) {
             // The phone is far from 9 s and the iPad from 11 s, so their delays end at 19 s and
             // 21 s. At 15.5 s that leaves 3.5 s and 5.5 s, shown as 4s and 6s. The line takes the
             // smaller, although that device is second in the list.
             rig.hold({-60, -60}, 8);
             rig.hold({-60, -90}, 2);
             rig.hold({-90, -90}, 5);
         },
         {"Leaving 6s", "Leaving 4s"},
         Shield::lockingSoon,
         "Locking in 4s"},
        {"every device paused",
         Config{.devices = {{"Desk iPad", true}, {"Work iPhone", true}}},
         [](Rig& rig) { rig.run(10); },
         {"Paused", "Paused"},
         Shield::off,
         "All devices paused"},
        {"protection off",
         Config{.devices = {{"Desk iPad", true}, {"Work iPhone"}}, .enabled = false},
         [](Rig& rig) {
             // Both devices are heard as near, yet neither reads Near: with protection off, a
             // device's own pause still shows as Paused and the other reads Off.
             rig.hold({-60, -60}, 8);
         },
         {"Paused", "Off"},
         Shield::off,
         "Off"},
        {"paused for 15 minutes",
         Config{.devices = {{"Work iPhone"}}, .enabled = false, .more = R"("pausedUntil":789297300)"},
         [](Rig& rig) { rig.run(10); },
         {"Off"},
         Shield::off,
         "Paused until 09:15"},
        {"Bluetooth off while the device is near",
         Config{.devices = {{"Work iPhone"}}, .more = noBluetoothLock},
         [](Rig& rig) {
             // The phone keeps its Near label two seconds after the radio goes off, so the loss of
             // protection shows in the shield and the line, not in the device's label.
             rig.hold({-60}, 8);
             rig.sim.radio.setPowered(false);
             rig.hold({-60}, 2);
         },
         {"Near"},
         Shield::notProtected,
         "Bluetooth off"},
        {"no devices", Config{}, [](Rig& rig) { rig.run(10); }, {}, Shield::notProtected, "No devices"},
        {"never heard: far but never armed",
         Config{.devices = {{"Work iPhone"}}},
         [](Rig& rig) { rig.run(31); },
         {"Not found"},
         Shield::notProtected,
         "Devices away"},
        {"still away after an unlock",
         Config{.devices = {{"Work iPhone"}}},
         [](Rig& rig) {
             // Far from 9 s, the phone causes the lock at 19 s, before this stretch ends at 20.5
             // s. After the unlock it is still weak and has not been near again, so it must stay
             // Away and not begin a new countdown.
             rig.hold({-60}, 8);
             rig.hold({-90}, 12);
             rig.sim.screen.unlockedByUser();
             rig.hold({-90}, 5);
         },
         {"Away"},
         Shield::notProtected,
         "Devices away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.config);
        rig.start();
        // The half second puts the end of each script between two ticks, so a check does not fall
        // on the very moment a state changes.
        rig.run(0.5);
        c.play(rig);
        EXPECT_EQ(labels(rig), c.devices);
        // Comparing words makes a failure readable and loses nothing, as the five words differ
        // from each other; LabelsAndWords pins them.
        EXPECT_EQ(shieldWord(rig.core->shield()), shieldWord(c.shield));
        EXPECT_EQ(rig.core->statusLine(), c.line);
        EXPECT_EQ(rig.core->statusParts(), std::make_pair(c.line, std::string()));
    }
}

TEST(StatusTest, BluetoothOffFromTheStartReadsBluetoothOff) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    // Power goes off before the start, so the engine never sees a change from on to off. The check
    // comes at 10.5 s, past the 6 s warm-up, so a lasting Searching would fail here.
    rig.sim.radio.setPowered(false);
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 10);
    EXPECT_FALSE(rig.core->bluetoothOn());
    EXPECT_EQ(rig.core->shield(), Shield::notProtected);
    EXPECT_EQ(rig.core->statusLine(), "Bluetooth off");
}

TEST(StatusTest, LabelsAndWords) {
    using S = DeviceStatus;
    const std::pair<DeviceStatus, std::string> statuses[] = {
        {S{S::leaving, 12}, "Leaving 12s"},
        {S{S::measuring}, "Searching"},
        {S{S::nearby}, "Near"},
        {S{S::away}, "Away"},
        {S{S::paused}, "Paused"},
        {S{S::notFound}, "Not found"},
        {S{S::off}, "Off"},
    };
    for (const auto& [status, label] : statuses)
        EXPECT_EQ(status.label(), label);
    // Seconds count in a comparison while leaving, so each step of the countdown is a different
    // status. For away they are ignored, and a leftover number does not make two equal states
    // differ.
    EXPECT_EQ((S{S::leaving, 3}), (S{S::leaving, 3}));
    EXPECT_NE((S{S::leaving, 3}), (S{S::leaving, 2}));
    EXPECT_EQ((S{S::away, 3}), (S{S::away, 2}));

    const std::pair<Shield, std::string> words[] = {{Shield::covered, "covered"},
                                                    {Shield::checking, "checking"},
                                                    {Shield::lockingSoon, "locking soon"},
                                                    {Shield::notProtected, "not protected"},
                                                    {Shield::off, "off"}};
    for (const auto& [shield, word] : words)
        EXPECT_EQ(shieldWord(shield), word);
}

TEST(StatusTest, ClosenessBounds) {
    // Each limit is tested from both sides: -60 is the first value that is no longer Very close,
    // and -75 the first that is Far.
    const std::pair<int, std::string> cases[] = {
        {-1, "Very close"}, {-59, "Very close"}, {-60, "Nearby"},
        {-74, "Nearby"},    {-75, "Far"},        {-126, "Far"},
    };
    for (const auto& [dbm, word] : cases)
        EXPECT_EQ(closeness(dbm), word) << dbm;
}

} // namespace
