// Readings in, smoothed values out: the range `record` accepts, gap lines, the median, the window and
// what the views are shown.
#include <gtest/gtest.h>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

// One watched device and no peripheral for it: every reading comes from the test.
Config onePhone(std::string more = "") {
    return Config{.devices = {{"Work iPhone"}}, .more = std::move(more)};
}

// Put in force, this gives a read interval of 5 s, hence a smoothing window of 12.5 s and a gap
// limit of 2 * 5 + 3 = 13 s.
const char* const lowPowerEvery5 = R"("lowPowerModeSetting":"on","lowPowerEverySetting":5)";

// Each value is recorded twice, once as an advert and once as a connection read, so an accepted
// one leaves two samples and one count on each side. A refused value must leave no trace at all.
// The pairs -127/-126 and -1/0 sit right at the two ends of the range.
TEST(SamplingTest, RecordFilesOnlyReadingsFromMinus126ToMinus1) {
    struct Case {
        int dbm;
        bool filed;
    };
    for (Case c : {Case{-127, false}, Case{-128, false}, Case{0, false}, Case{127, false}, Case{-126, true},
                   Case{-1, true}}) {
        SCOPED_TRACE(c.dbm);
        Rig rig(onePhone());
        rig.start();
        rig.record(1, c.dbm, true);
        rig.record(1, c.dbm, false);
        const Live& live = rig.live(1);
        EXPECT_EQ(live.samples.size(), c.filed ? 2u : 0u);
        EXPECT_EQ(live.lastSample.has_value(), c.filed);
        EXPECT_EQ(live.adCount, c.filed ? 1 : 0);
        EXPECT_EQ(live.readCount, c.filed ? 1 : 0);
        if (c.filed) {
            EXPECT_EQ(live.lastSample->dbm, c.dbm);
        }
    }
}

TEST(SamplingTest, ReadingForAnUnwatchedIdentifierIsDroppedSilently) {
    Rig rig(onePhone());
    rig.start();
    rig.run(1);
    rig.fresh();
    rig.core->record(deviceId(9), -60, true);
    // Six seconds is past the default limit of 2 * 1 + 3 = 5 s, so for a watched device the second
    // reading would log a gap. An unknown identifier must not gain an entry in `live()` either.
    rig.run(6);
    rig.core->record(deviceId(9), -60, true);
    EXPECT_EQ(rig.core->live().count(deviceId(9)), 0u);
    for (const auto& line : rig.fresh())
        EXPECT_EQ(line.find("signal gap"), std::string::npos) << line;
}

TEST(SamplingTest, GapLineOnlyWhenReadingsPauseLongerThanTwoReadIntervalsPlusThree) {
    struct Case {
        const char* settings;
        double gap;
        bool ad;
        std::string line; // empty: no gap line
    };
    // The limit itself is still quiet: 5.0 at the default interval of 1 s and 13.0 at 5 s give no
    // line. The printed seconds are cut, not rounded (7.9 gives 7), and the dBm value is that of
    // the reading that ended the pause.
    const Case cases[] = {
        {"", 5.0, true, ""},
        {"", 5.5, true, "Work iPhone signal gap 5 s (resumed via advert, -61 dBm)"},
        {"", 7.9, false, "Work iPhone signal gap 7 s (resumed via connection, -61 dBm)"},
        {lowPowerEvery5, 13.0, true, ""},
        {lowPowerEvery5, 13.5, false, "Work iPhone signal gap 13 s (resumed via connection, -61 dBm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " gap " + std::to_string(c.gap));
        Rig rig(onePhone(c.settings));
        rig.start();
        rig.run(1); // the first tick settles the power mode
        rig.fresh();
        rig.record(1, -60);
        rig.run(c.gap);
        rig.record(1, -61, c.ad);
        std::vector<std::string> gaps;
        for (const auto& line : rig.fresh())
            if (line.find("signal gap") != std::string::npos) gaps.push_back(line);
        EXPECT_EQ(gaps, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

// `count` readings alternating between `a` and `b`, beginning with `a`.
std::vector<int> alternating(int a, int b, int count) {
    std::vector<int> readings;
    for (int i = 0; i < count; ++i)
        readings.push_back(i % 2 == 0 ? a : b);
    return readings;
}

TEST(SamplingTest, MedianTakesTheUpperMiddleForAnEvenCount) {
    struct Case {
        std::vector<int> readings;
        std::optional<int> smoothed;
    };
    // Sorted in ascending order, the result is the reading at index n / 2: for -90, -80, -70, -60
    // that is index 2, -70. The alternating lists sit on the edge. Of 301 readings 151 are -90 and
    // fill indexes 0 to 150, so index 150 is -90; of 300 they fill 0 to 149, and index 150 is the
    // first -40.
    const Case cases[] = {
        {{}, std::nullopt},
        {{-50}, -50},
        {{-70, -60}, -60},
        {{-80, -60, -70}, -70},
        {{-60, -90, -70, -80}, -70},
        {{-60, -60, -90, -90, -90}, -90},
        // Far more readings than a window usually holds, as a device advertising very often leaves.
        {alternating(-90, -40, 301), -90},
        {alternating(-90, -40, 300), -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.readings));
        Rig rig(onePhone());
        rig.start();
        for (int dbm : c.readings)
            rig.record(1, dbm);
        EXPECT_EQ(rig.core->smoothed(deviceId(1), rig.now()), c.smoothed);
    }
}

// The reading a device is added with comes from discovery, where the radio may report values `record`
// never files; the median still places them where a sort would.
TEST(SamplingTest, MedianPlacesAnAddedDevicesDiscoveryReadingAsASortWould) {
    struct Case {
        int discovery;
        std::vector<int> readings;
        int smoothed;
    };
    // The discovery reading counts as a sample like the others. With -300, -70, -60 the middle is
    // index 1, -70; with -256, -120, -70, -60 it is index 2, again -70, and -255 in place of -256
    // must change nothing.
    const Case cases[] = {
        {-127, {}, -127},
        {-300, {}, -300},
        {-300, {-60}, -60},
        {-300, {-60, -70}, -70},
        {-255, {-60, -70, -120}, -70},
        {-256, {-60, -70, -120}, -70},
        {-256, {-60, -120, -120}, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discovery);
        Rig rig(Config{});
        rig.start();
        rig.core->add(
            Discovered{deviceId(1), "Work iPhone", c.discovery, rig.now(), DeviceKind::phone, true});
        for (int dbm : c.readings)
            rig.core->record(deviceId(1), dbm, true);
        EXPECT_EQ(rig.core->smoothed(deviceId(1), rig.now()), c.smoothed);
    }
}

TEST(SamplingTest, WindowIncludesReadingsExactlyItsWidthOld) {
    Rig rig(onePhone());
    rig.start();
    rig.record(1, -50);
    rig.record(1, -50);
    rig.run(1);
    rig.record(1, -90);
    const Uuid id = deviceId(1);
    // Two readings were made at 0 s and one at 1 s, and the window is 4 s wide. At 4.0 the sorted
    // set is -90, -50, -50, so index 1 gives -50; a window that shut out its own edge would give
    // -90.
    EXPECT_EQ(rig.core->smoothed(id, rig.at(4.0)), -50);   // all three
    EXPECT_EQ(rig.core->smoothed(id, rig.at(4.001)), -90); // the first two have left
    EXPECT_EQ(rig.core->smoothed(id, rig.at(5.0)), -90);
    EXPECT_EQ(rig.core->smoothed(id, rig.at(5.001)), std::nullopt);
    EXPECT_EQ(rig.core->smoothed(deviceId(9), rig.at(1.0)), std::nullopt);
}

TEST(SamplingTest, TheWallClockSetBackLeavesTheWindowAsItWas) {
    Rig rig(onePhone());
    rig.start();
    for (int i = 0; i < 3; ++i)
        rig.record(1, -50);
    // The step back falls between the old readings and the new one, so wall clock stamps would put
    // them in the wrong order.
    rig.sim.world.setWall(-3600);
    rig.run(1);
    rig.record(1, -90);
    // Readings are stamped on the monotonic clock: the hour back neither keeps old ones nor drops new ones.
    const Uuid id = deviceId(1);
    EXPECT_EQ(rig.core->smoothed(id, rig.at(4.0)), -50);
    EXPECT_EQ(rig.core->smoothed(id, rig.at(4.5)), -90);
    EXPECT_EQ(rig.core->smoothed(id, rig.at(5.5)), std::nullopt);
}

TEST(SamplingTest, DisplayFallsBackToTheNewestReadingForSixSecondsPastTheWindow) {
    Rig rig(onePhone());
    rig.start();
    const Uuid id = deviceId(1);
    EXPECT_EQ(rig.core->displayRSSI(id), std::nullopt);
    // The newest reading, -80, differs from the median, -70, so each expectation shows which of
    // the two was used. After 4 s the window is empty and the newest takes over until 4 + 6 = 10
    // s.
    rig.record(1, -70);
    rig.record(1, -60);
    rig.record(1, -80);
    EXPECT_EQ(rig.core->displayRSSI(id), -70); // the smoothed value, not the newest reading
    rig.run(5);
    EXPECT_EQ(rig.core->smoothed(id), std::nullopt);
    EXPECT_EQ(rig.core->displayRSSI(id), -80);
    rig.run(5);
    EXPECT_EQ(rig.core->displayRSSI(id), -80); // 10.0 s old: still shown
    rig.run(0.1);
    EXPECT_EQ(rig.core->displayRSSI(id), std::nullopt);
    EXPECT_EQ(rig.core->displayRSSI(deviceId(9)), std::nullopt);
}

TEST(SamplingTest, ReadIntervalAndWindowFollowLowPowerOperation) {
    struct Case {
        std::string settings;
        int every;
        double window;
    };
    // Outside low power operation the stored interval has no effect. Within it the widths fit 2.5
    // intervals with a floor of 6 s: 3 gives 7.5, while 2 would give 5 and is raised to 6.
    const Case cases[] = {
        {"", 1, 4.0},
        {R"("lowPowerModeSetting":"off","lowPowerEverySetting":10)", 1, 4.0},
        {R"("lowPowerModeSetting":"on","lowPowerEverySetting":2)", 2, 6.0},
        {R"("lowPowerModeSetting":"on","lowPowerEverySetting":3)", 3, 7.5},
        {R"("lowPowerModeSetting":"on","lowPowerEverySetting":5)", 5, 12.5},
        {R"("lowPowerModeSetting":"on","lowPowerEverySetting":10)", 10, 25.0},
        {R"("lowPowerModeSetting":"on","lowPowerEverySetting":30)", 30, 75.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Rig rig(onePhone(c.settings));
        rig.start();
        // Low power operation is not in force before the first tick; without it the "on" cases
        // would still see 1 and 4.0.
        rig.run(1);
        EXPECT_EQ(rig.core->sampleEvery(), c.every);
        EXPECT_DOUBLE_EQ(rig.core->smoothWindow(), c.window);
    }
}

TEST(SamplingTest, TickAgesOutReadingsOlderThanTheWindowPlusFourButAtLeastSixteen) {
    struct Case {
        std::string settings;
        int keep;
    };
    // By default 4 + 4 = 8 is raised to 16, and an interval of 10 gives 25 + 4 = 29. An interval
    // of 5 gives 16.5; as the reading's age is a whole number of seconds at each tick, it is still
    // there at 16 and gone at 17.
    const Case cases[] = {
        {"", 16},
        {lowPowerEvery5, 16}, // 12.5 + 4 is still below 16
        {R"("lowPowerModeSetting":"on","lowPowerEverySetting":10)", 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Rig rig(onePhone(c.settings));
        rig.start();
        rig.run(1);
        rig.record(1, -60); // on a tick's moment, so a later tick sees it exactly `keep` seconds old
        rig.run(c.keep);
        EXPECT_EQ(rig.live(1).samples.size(), 1u);
        rig.run(1);
        EXPECT_TRUE(rig.live(1).samples.empty());
        EXPECT_TRUE(rig.live(1).lastSample.has_value()); // the newest reading ever is kept
    }
}

TEST(SamplingTest, ResetFarKeepsArmingAndReadings) {
    Rig rig(onePhone());
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 2);
    rig.hold({-90}, 1);
    ASSERT_TRUE(rig.live(1).far);
    ASSERT_TRUE(rig.live(1).armed);
    // This has to be a copy: a reference would compare the container with itself after `resetFar`.
    const auto samples = rig.live(1).samples;
    rig.core->resetFar();
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_FALSE(rig.live(1).farSince.has_value());
    EXPECT_TRUE(rig.live(1).armed);
    EXPECT_EQ(rig.live(1).samples, samples);
}

} // namespace
