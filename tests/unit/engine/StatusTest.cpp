// What each device is doing, the overall shield and the one line that says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
    rig.hold({-60, std::nullopt}, 5);
    EXPECT_EQ(labels(rig), (std::vector<std::string>{"Searching", "Searching"})); // 5.5 s, warm-up until 6 s
    rig.hold({-60, std::nullopt}, 1);
    EXPECT_EQ(labels(rig), (std::vector<std::string>{"Near", "Not found"}));
}

TEST(StatusTest, LeavingCountsDownInWholeSecondsAndStopsAtZero) {
    struct Case {
        int delay;
        int nearFor; // seconds of near readings before the device leaves; it is far from the next tick
        std::vector<std::pair<double, std::string>> checks; // seconds since far, label
    };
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
        rig.record(1, -90);
        rig.record(1, -90);
        rig.record(1, -90);
        rig.record(1, -90);
        rig.run(0.5);
        ASSERT_TRUE(rig.live(1).far);
        const Instant farSince = *rig.live(1).farSince;
        for (const auto& [after, label] : c.checks) {
            SCOPED_TRACE(after);
            rig.run(farSince.unix + after - rig.now().unix);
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
             rig.hold({std::nullopt, -60}, 8);
             rig.hold({std::nullopt, -90}, 8);
         },
         {"Paused", "Leaving 3s"},
         Shield::lockingSoon,
         "Locking in 3s"},
        {"two countdowns: the smallest",
         Config{.devices = {{"Desk iPad"}, {"Work iPhone"}}},
         [](Rig& rig) {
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
        rig.run(0.5);
        c.play(rig);
        EXPECT_EQ(labels(rig), c.devices);
        EXPECT_EQ(shieldWord(rig.core->shield()), shieldWord(c.shield));
        EXPECT_EQ(rig.core->statusLine(), c.line);
        EXPECT_EQ(rig.core->statusParts(), std::make_pair(c.line, std::string()));
    }
}

TEST(StatusTest, BluetoothOffFromTheStartReadsBluetoothOff) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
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
    const std::pair<int, std::string> cases[] = {
        {-1, "Very close"}, {-59, "Very close"}, {-60, "Nearby"},
        {-74, "Nearby"},    {-75, "Far"},        {-126, "Far"},
    };
    for (const auto& [dbm, word] : cases)
        EXPECT_EQ(closeness(dbm), word) << dbm;
}

} // namespace
