// The tick's judgement of each device near or far, the no-signal rules, the signal summary and the history.
#include <gtest/gtest.h>

#include <functional>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

std::vector<std::string> linesAbout(const std::vector<std::string>& messages, const std::string& label) {
    std::vector<std::string> about;
    for (const auto& m : messages)
        if (m.starts_with(label + " ")) about.push_back(m);
    return about;
}

// Threshold -70 throughout. Each step offers one reading half a second before a tick; the next step's
// reading comes 4 s later, so the tick after it sees the new reading only (the old one is 4.5 s old then)
// and no tick sees an empty window.
TEST(JudgementTest, FollowsTheStateTable) {
    struct Step {
        int dbm;
        bool far;
        bool armed;
        std::string line; // what the judgement logs, if anything
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"near arms; T-1 is far at once; T+4 stays far; T+5 is back",
         {{-70, false, true, ""},
          {-71, true, true, "Work iPhone leaving (-71 dBm, threshold -70)"},
          {-66, true, true, ""},
          {-65, false, true, "Work iPhone back (-65 dBm)"},
          {-70, false, true, ""}}},
        {"far before ever near stays unarmed until it comes back",
         {{-90, true, false, "Work iPhone leaving (-90 dBm, threshold -70)"},
          {-66, true, false, ""},
          {-65, false, true, "Work iPhone back (-65 dBm)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .threshold = -70, .delay = 600});
        rig.start();
        rig.run(0.5);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.dbm);
            const bool wasFar = rig.live(1).far;
            rig.fresh();
            rig.record(1, step.dbm);
            rig.run(1);
            EXPECT_EQ(rig.live(1).far, step.far);
            EXPECT_EQ(rig.live(1).armed, step.armed);
            if (step.far && !wasFar) {
                EXPECT_EQ(rig.live(1).farSince, rig.now() - 0.5); // the tick's moment
            }
            if (!step.far) {
                EXPECT_FALSE(rig.live(1).farSince.has_value());
            }
            rig.run(3); // later ticks see the same value and change nothing
            EXPECT_EQ(rig.live(1).far, step.far);
            EXPECT_EQ(linesAbout(rig.fresh(), "Work iPhone"),
                      step.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{step.line});
        }
    }
}

// Without a smoothed value the device is judged by its last reading, or by how long it has been tracked.
// The reading comes on a tick's moment (1 s after start), so ages are whole seconds at later ticks.
TEST(JudgementTest, SilentDeviceIsJudgedByItsLastReading) {
    struct Case {
        const char* what;
        std::optional<int> last;
        int delay;
        int farAt;    // first tick that judges it far
        int farSince; // seconds after start
        int lockAt;   // first tick that locks; 0: never
    };
    const Case cases[] = {
        {"weak: far once the reading leaves the window", -67, 10, 6, 6, 16},
        {"T+4 counts as strong: far when 30 s old, since reading + 4 s", -66, 26, 31, 5, 31},
        {"strong, longer delay", -60, 27, 31, 5, 32},
        {"never heard: far after strictly more than 30 s, never armed", std::nullopt, 1, 31, 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .threshold = -70, .delay = c.delay});
        rig.start();
        rig.run(1);
        if (c.last) rig.record(1, *c.last);
        const std::string lock = "LOCK: Work iPhone away " + std::to_string(c.delay) + " s (location Office)";
        for (int t = 2; t <= std::max(c.lockAt, c.farAt + 40); ++t) {
            SCOPED_TRACE(t);
            rig.run(1);
            ASSERT_EQ(rig.live(1).far, t >= c.farAt);
            if (t == c.farAt) {
                EXPECT_EQ(rig.live(1).farSince, rig.at(c.farSince));
                EXPECT_TRUE(rig.sawAt(t, "Work iPhone leaving (no signal, threshold -70)"));
            }
            EXPECT_EQ(rig.saw(lock), c.lockAt && t >= c.lockAt);
            if (c.lockAt && t >= c.lockAt) break;
        }
        EXPECT_EQ(rig.count("Work iPhone leaving (no signal, threshold -70)"), 1);
    }
}

// While protection is off, Bluetooth is off or the computer sleeps, states are frozen: nothing is judged,
// summarised or locked. A paused device is never judged.
TEST(JudgementTest, NothingIsJudgedWhileTheEngineIsNotWatching) {
    struct Case {
        const char* what;
        bool paused;
        std::function<void(Rig&)> stop;
    };
    const Case cases[] = {
        {"protection off", false, [](Rig& rig) { rig.core->setEnabled(false); }},
        {"Bluetooth off", false, [](Rig& rig) { rig.sim.radio.setPowered(false); }},
        {"asleep", false, [](Rig& rig) { rig.sim.screen.sleep(); }},
        {"device paused", true, [](Rig&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{.devices = {{"Work iPhone", c.paused}},
                       .delay = 1,
                       .more = R"("lockOnBluetoothOffSetting":false)"});
        rig.start();
        rig.run(0.5);
        rig.hold({-60}, 8);
        EXPECT_EQ(rig.live(1).armed, !c.paused);
        c.stop(rig);
        rig.fresh();
        rig.hold({-90}, 40); // long enough for the next summary and for the no-signal rules
        EXPECT_FALSE(rig.live(1).far);
        for (const auto& m : rig.fresh()) {
            EXPECT_FALSE(m.starts_with("Work iPhone leaving")) << m;
            EXPECT_FALSE(m.starts_with("RSSI ") && !c.paused) << m;
            EXPECT_FALSE(m.starts_with("LOCK")) << m;
        }
    }
}

TEST(JudgementTest, SummaryEveryThirtySecondsCountsReadingsSinceTheLastOne) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"iPad", true, R"("customName":"Desk Pad")"}}, .delay = 600});
    rig.start();
    rig.run(0.5);
    rig.record(1, -60, true);
    rig.record(1, -60, true);
    rig.record(1, -61, false);
    rig.record(2, -50, true); // a paused device still files readings and shows in the summary
    rig.run(28);
    rig.record(1, -62, false);
    rig.run(1);
    rig.record(1, -64, true);
    rig.run(1.5);
    EXPECT_FALSE(rig.sawAt(30, "RSSI")); // nothing between the two summaries
    rig.run(30);

    std::vector<std::string> summaries;
    for (const auto& line : rig.lines())
        if (line.find("  RSSI ") != std::string::npos) summaries.push_back(line);
    EXPECT_EQ(
        summaries,
        (std::vector<std::string>{
            rig.stamped(1, "RSSI Work iPhone=-60 (ad 2/rd 1) Desk Pad=-50 (ad 1/rd 0) [checking]"),
            rig.stamped(31, "RSSI Work iPhone=-62 (ad 1/rd 1) Desk Pad=\u2013 (ad 0/rd 0) [covered]"),
            // silent for 30 s after a strong reading: far, the countdown runs
            rig.stamped(61, "RSSI Work iPhone=\u2013 (ad 0/rd 0) Desk Pad=\u2013 (ad 0/rd 0) [locking soon]"),
        }));
}

TEST(JudgementTest, HistoryKeepsTheNewestThreeHundredValuesPerDevice) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"iPad", true}}, .delay = 6000});
    rig.start();
    rig.run(0.5);
    rig.record(1, -61);
    rig.record(2, -50);
    rig.run(1);
    rig.hold({-62, -50}, 1);
    rig.run(298); // 300 ticks
    const auto& phone = rig.core->history().at(deviceId(1));
    const auto& pad = rig.core->history().at(deviceId(2));
    ASSERT_EQ(phone.size(), 300u);
    EXPECT_EQ(phone.front(), -61);
    EXPECT_EQ(phone[1], -62);
    EXPECT_EQ(phone.back(), std::nullopt);
    rig.run(1);
    ASSERT_EQ(phone.size(), 300u);
    EXPECT_EQ(phone.front(), -62);
    // A paused device gets one empty value per tick, whatever it reports.
    EXPECT_EQ(pad.size(), 300u);
    EXPECT_TRUE(std::all_of(pad.begin(), pad.end(), [](const auto& v) { return !v; }));
}

} // namespace
