// Readings in, smoothed values out: the range `record` accepts, gap lines, the median, the window and
// what the views are shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Core.h"
#include "sim/SimPlatform.h"

namespace {

using namespace varnel;

constexpr double kStart = 1767603600.0; // 2026-01-05 09:00:00 UTC

// Watched devices get the identifiers ...6E01, ...6E02, ... in settings order.
Uuid deviceId(int n) {
    std::string text = "0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E";
    text += char('0' + n / 10);
    text += char('0' + n % 10);
    return *Uuid::parse(text);
}

struct Watched {
    std::string name;
    bool paused = false;
    std::string more; // further members of the device record, e.g. R"("customName":"Desk")"
    std::string kind = "phone";
};

struct Config {
    std::vector<Watched> devices;
    int threshold = -70;
    int delay = 10;
    std::string location = "Office";
    bool enabled = true;
    std::string lockDay = "2026-01-05";
    int lockCount = 0;
    std::string more; // further members of the settings record
};

std::string settingsJson(const Config& s) {
    std::string json = std::string(R"({"enabled":)") + (s.enabled ? "true" : "false") + R"(,"devices":[)";
    for (std::size_t i = 0; i < s.devices.size(); ++i) {
        const Watched& d = s.devices[i];
        if (i) json += ',';
        json += R"({"id":")" + deviceId(int(i) + 1).text() + R"(","name":")" + d.name + R"(","kind":")" +
                d.kind + R"(","paused":)" + (d.paused ? "true" : "false");
        if (!d.more.empty()) json += "," + d.more;
        json += '}';
    }
    json += R"(],"modes":[{"id":"11111111-2222-4333-8444-555555555501","name":")" + s.location +
            R"(","threshold":)" + std::to_string(s.threshold) + R"(,"delay":)" + std::to_string(s.delay) +
            R"(,"builtIn":true}],"selectedMode":"11111111-2222-4333-8444-555555555501","lockDay":")" +
            s.lockDay + R"(","lockCount":)" + std::to_string(s.lockCount) + R"(,"locationsVersion":2)";
    if (!s.more.empty()) json += "," + s.more;
    return json + "}";
}

// An engine on the simulated platform, with its settings stored before it starts.
class Rig {
  public:
    explicit Rig(const Config& setup, double start = kStart) : start_(start), sim(out, Instant{start}) {
        sim.preferences.write("tolvane.varnel", "settings.v1", settingsJson(setup));
    }

    void start() { core = std::make_unique<Core>(sim.platform()); }
    void run(double seconds) { sim.world.runFor(seconds); }
    Instant now() const { return sim.world.now(); }
    Instant at(double seconds) const { return Instant{start_ + seconds}; }
    double elapsed() const { return now().unix - start_; }

    const TrackedDevice& device(int n) const { return core->settings().devices.at(std::size_t(n - 1)); }
    const Live& live(int n) const { return core->live().at(deviceId(n)); }
    DeviceStatus status(int n) const { return core->status(device(n)); }
    void record(int n, int dbm, bool ad = true) { core->record(deviceId(n), dbm, ad); }

    // Feeds device n the n-th value (none: silent) once a second for `seconds`, just before each tick. The
    // first value goes in more often than all readings still in the window, so the smoothed value follows
    // it at the very next tick.
    void hold(const std::vector<std::optional<int>>& dbm, int seconds) {
        for (int s = 0; s < seconds; ++s) {
            for (std::size_t i = 0; i < dbm.size(); ++i) {
                if (!dbm[i]) continue;
                std::size_t copies = 1;
                if (s == 0)
                    for (const Sample& sample : live(int(i) + 1).samples)
                        copies += now() - sample.at < core->smoothWindow() + 1 ? 1 : 0;
                for (std::size_t k = 0; k < copies; ++k)
                    record(int(i) + 1, *dbm[i]);
            }
            run(1);
        }
    }

    // Every output line so far, as printed.
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
    // The messages printed since the previous call, time stamps removed.
    std::vector<std::string> fresh() {
        std::vector<std::string> messages;
        auto all = lines();
        for (std::size_t i = seen_; i < all.size(); ++i)
            messages.push_back(message(all[i]));
        seen_ = all.size();
        return messages;
    }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& line : lines())
            if (message(line) == text) ++n;
        return n;
    }
    bool saw(const std::string& text) const { return count(text) > 0; }
    // A log line as printed `seconds` after the start.
    std::string stamped(double seconds, const std::string& text) const {
        return formatLocal(at(seconds), "yyyy-MM-dd HH:mm:ss") + "  " + text;
    }
    bool sawAt(double seconds, const std::string& text) const {
        auto all = lines();
        return std::find(all.begin(), all.end(), stamped(seconds, text)) != all.end();
    }

  private:
    static std::string message(const std::string& line) {
        return line.starts_with("> ") || line.size() < 21 ? line : line.substr(21);
    }
    double start_;
    std::size_t seen_ = 0;

  public:
    std::ostringstream out;
    sim::SimPlatform sim;
    std::unique_ptr<Core> core;
};

} // namespace

namespace {

// One watched device and no peripheral for it: every reading comes from the test.
Config onePhone(std::string more = "") {
    return Config{.devices = {{"Work iPhone"}}, .more = std::move(more)};
}

const char* const lowPowerEvery5 = R"("lowPowerModeSetting":"on","lowPowerEverySetting":5)";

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

TEST(SamplingTest, MedianTakesTheUpperMiddleForAnEvenCount) {
    struct Case {
        std::vector<int> readings;
        std::optional<int> smoothed;
    };
    const Case cases[] = {
        {{}, std::nullopt},          {{-50}, -50},
        {{-70, -60}, -60},           {{-80, -60, -70}, -70},
        {{-60, -90, -70, -80}, -70}, {{-60, -60, -90, -90, -90}, -90},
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

TEST(SamplingTest, WindowIncludesReadingsExactlyItsWidthOld) {
    Rig rig(onePhone());
    rig.start();
    rig.record(1, -50);
    rig.record(1, -50);
    rig.run(1);
    rig.record(1, -90);
    const Uuid id = deviceId(1);
    EXPECT_EQ(rig.core->smoothed(id, rig.at(4.0)), -50);   // all three
    EXPECT_EQ(rig.core->smoothed(id, rig.at(4.001)), -90); // the first two have left
    EXPECT_EQ(rig.core->smoothed(id, rig.at(5.0)), -90);
    EXPECT_EQ(rig.core->smoothed(id, rig.at(5.001)), std::nullopt);
    EXPECT_EQ(rig.core->smoothed(deviceId(9), rig.at(1.0)), std::nullopt);
}

TEST(SamplingTest, DisplayFallsBackToTheNewestReadingForSixSecondsPastTheWindow) {
    Rig rig(onePhone());
    rig.start();
    const Uuid id = deviceId(1);
    EXPECT_EQ(rig.core->displayRSSI(id), std::nullopt);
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
    const auto samples = rig.live(1).samples;
    rig.core->resetFar();
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_FALSE(rig.live(1).farSince.has_value());
    EXPECT_TRUE(rig.live(1).armed);
    EXPECT_EQ(rig.live(1).samples, samples);
}

} // namespace
