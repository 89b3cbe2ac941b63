// Engine start-up as it concerns the stored settings: the location migration, the import from the
// earlier product, screenshot mode and the daily lock counter.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Core.h"
#include "model/RecordsJson.h"
#include "sim/SimPlatform.h"

namespace varnel {
namespace {

using json = nlohmann::json;

constexpr const char* normalId = "AAAAAAAA-0000-4000-8000-000000000001";
constexpr const char* strictId = "AAAAAAAA-0000-4000-8000-000000000002";
constexpr const char* modesReplaced = "Modes replaced by Locations; Office starts at ";

// 2024-03-10 12:00:00 UTC.
constexpr Instant noon{1710072000.0};

json mode(const char* id, const char* name, int threshold, int delay, bool builtIn,
          const char* icon = nullptr) {
    json m{{"id", id}, {"name", name}, {"threshold", threshold}, {"delay", delay}, {"builtIn", builtIn}};
    if (icon) m["icon"] = icon;
    return m;
}

json device(const char* id, const char* name) {
    return json{{"id", id}, {"name", name}, {"kind", "phone"}, {"paused", false}};
}

// A record as stored before locations existed: the two legacy presets and no marker.
json legacyRecord() {
    // There is no `locationsVersion` and no `selectedMode`; tests add what they need to their own
    // copy. Normal comes first and is the location the migration builds on when nothing valid is
    // selected. `lockDay` is the day of `noon`, so start-up finds no change of day.
    return json{{"enabled", true},
                {"devices", json::array()},
                {"modes", {mode(normalId, "Normal", -75, 10, true), mode(strictId, "Strict", -65, 5, true)}},
                {"lockDay", "2024-03-10"},
                {"lockCount", 0}};
}

struct Expected {
    const char* name;
    int threshold;
    int delay;
    bool builtIn;
    const char* icon;
};

// The stored preferences belong to `sim`, not to the engine, so a second `Core` on the same
// platform plays a restart. Tests that loop over cases on this platform share `sim` and `out`
// between them: each case has to store its own record, and to empty the log if it looks at it.
class Startup : public testing::Test {
  protected:
    void store(const char* domain, const json& record) {
        sim.preferences.write(domain, "settings.v1", record.dump());
    }
    std::optional<std::string> storedBytes() { return sim.preferences.read("tolvane.varnel", "settings.v1"); }
    // Empty both when nothing is stored and when the record cannot be decoded, so a comparison
    // with the engine's settings fails in either case.
    std::optional<Settings> stored() {
        auto bytes = storedBytes();
        return bytes ? decodeSettings(*bytes) : std::nullopt;
    }
    std::unique_ptr<Core> start() { return std::make_unique<Core>(sim.platform()); }

    // The log holds a line with exactly this message.
    bool logged(const std::string& message) const {
        std::istringstream lines(out.str());
        // A line is a 19-character prefix, two spaces, then the message from index 21. The length
        // is checked first because `substr` throws when its start lies past the end, as it would
        // on a short or empty line.
        for (std::string line; std::getline(lines, line);)
            if (line.size() >= 21 && line.substr(19, 2) == "  " && line.substr(21) == message) return true;
        return false;
    }
    bool loggedAnything(const std::string& start) const {
        return out.str().find("  " + start) != std::string::npos;
    }

    // The order counts as well as the content. A failed ASSERT leaves this helper but not the test
    // that called it, so tests that go on to index `modes` with `[]` check its size again
    // themselves.
    static void expectLocations(const Settings& s, const std::vector<Expected>& expected) {
        ASSERT_EQ(s.modes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(s.modes[i].name, expected[i].name);
            EXPECT_EQ(s.modes[i].threshold, expected[i].threshold);
            EXPECT_EQ(s.modes[i].delay, expected[i].delay);
            EXPECT_EQ(s.modes[i].builtIn, expected[i].builtIn);
            EXPECT_EQ(s.modes[i].icon,
                      expected[i].icon ? std::optional<std::string>(expected[i].icon) : std::nullopt);
        }
    }

    static std::vector<Expected> presets(int t, int d, int publicT, int publicD) {
        return {{"Office", t, d, true, "building.2.fill"},
                {"Work", t, d, true, "briefcase.fill"},
                {"Public", publicT, publicD, true, "cup.and.saucer.fill"},
                {"Custom", t, d, false, "slider.horizontal.3"}};
    }

    // Declared before `sim`, which is built with it: members are constructed in this order and
    // destroyed in reverse, so the stream outlives the platform that writes to it.
    std::ostringstream out;
    sim::SimPlatform sim{out, noon};
};

TEST_F(Startup, FirstStartReplacesTheLegacyPresetsWithLocations) {
    auto core = start();
    const Settings s = core->settings();
    expectLocations(s, presets(-75, 10, -65, 5));
    for (const auto& m : s.modes)
        EXPECT_FALSE(m.learned) << m.name;
    EXPECT_EQ(s.selectedMode, s.modes.at(0).id);
    EXPECT_EQ(core->mode().name, "Office");
    EXPECT_EQ(s.locationsVersion, 2);
    EXPECT_FALSE(core->migratedFromPellow());
    EXPECT_EQ(stored(), s) << "every change is stored";

    EXPECT_TRUE(logged(std::string(modesReplaced) + "-75 dBm \xC2\xB7 10 s")) << out.str();
    // The migration runs before the start line, which already names the new location.
    auto text = out.str();
    EXPECT_LT(text.find(modesReplaced),
              text.find("Varnel started (manual), location Office -75 dBm \xC2\xB7 10 s"));
    EXPECT_FALSE(loggedAnything("Carried over"));

    // The next start finds the record current and leaves it alone.
    out.str("");
    // The first engine is gone before the second starts, so the locations the second one finds
    // come from the stored record. The log was emptied first, or the earlier migration line would
    // be found again.
    core.reset();
    auto again = start();
    EXPECT_EQ(again->settings(), s);
    EXPECT_FALSE(loggedAnything(modesReplaced)) << out.str();
}

struct LegacyCase {
    const char* what;
    std::function<void(json&)> change;
    std::vector<Expected> locations;
    // Set when the stored `learnedThreshold` equals the threshold of the location the presets were
    // built from (-65 with Strict selected), empty when it differs (-65 with Normal at -75) or is
    // absent.
    std::optional<int> officeLearned;
    const char* summary; // of the location the presets were built from
};

TEST_F(Startup, LegacyRecordsKeepTheSelectedThresholdAndDelay) {
    // Public's threshold is that of the source location plus 10, but at most -50: -75 gives -65,
    // and -65 gives -55. Its delay is 5 s in all these cases. A selection that matches no location
    // falls back to the first one, so that case ends up with Normal's values.
    const LegacyCase cases[] = {
        {"Strict selected, learned on it",
         [](json& r) {
             r["selectedMode"] = strictId;
             r["learnedThreshold"] = -65;
         },
         presets(-65, 5, -55, 5), -65, "-65 dBm \xC2\xB7 5 s"},
        {"Normal selected, learned elsewhere",
         [](json& r) {
             r["selectedMode"] = normalId;
             r["learnedThreshold"] = -65;
         },
         presets(-75, 10, -65, 5), std::nullopt, "-75 dBm \xC2\xB7 10 s"},
        {"selection of a location that is gone",
         [](json& r) { r["selectedMode"] = "AAAAAAAA-0000-4000-8000-0000000000FF"; },
         presets(-75, 10, -65, 5), std::nullopt, "-75 dBm \xC2\xB7 10 s"},
        {"close threshold: Public capped at -50",
         [](json& r) {
             // -45 + 10 = -35 is past the cap, so Public gets -50, here lower than Office's own
             // threshold.
             r["modes"][1]["threshold"] = -45;
             r["modes"][1]["delay"] = 10;
             r["selectedMode"] = strictId;
             r["learnedThreshold"] = -45;
         },
         presets(-45, 10, -50, 5), -45, "-45 dBm \xC2\xB7 10 s"},
        {"the largest threshold a file can hold",
         [](json& r) {
             // This is the top of a 32-bit `int`: adding 10 before applying the cap would
             // overflow, which is undefined for signed values. Public still has to come out at
             // -50, while Office keeps the huge value as it is.
             r["modes"][1]["threshold"] = 2147483647;
             r["selectedMode"] = strictId;
         },
         presets(2147483647, 5, -50, 5), std::nullopt, "2147483647 dBm \xC2\xB7 5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        out.str("");
        json record = legacyRecord();
        c.change(record);
        store("tolvane.varnel", record);

        auto core = start();
        const Settings& s = core->settings();
        expectLocations(s, c.locations);
        ASSERT_EQ(s.modes.size(), 4u);
        EXPECT_EQ(s.modes[0].learned, c.officeLearned);
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_FALSE(s.modes[i].learned);
        EXPECT_EQ(s.selectedMode, s.modes[0].id);
        EXPECT_EQ(s.locationsVersion, 2);
        EXPECT_EQ(s.learnedThreshold, record.contains("learnedThreshold")
                                          ? std::optional<int>(record["learnedThreshold"].get<int>())
                                          : std::nullopt)
            << "the legacy value is neither cleared nor written";
        EXPECT_EQ(stored(), s);
        EXPECT_TRUE(logged(std::string(modesReplaced) + c.summary)) << out.str();
    }
}

TEST_F(Startup, Version1RecordsGetBuiltInMarksForTheFixedIconsOnly) {
    const char* customId = "BBBBBBBB-0000-4000-8000-000000000003";
    json record = legacyRecord();
    record["locationsVersion"] = 1;
    // The icon decides, not the name: Public and Studio gain the mark through theirs, the slider
    // icon of Custom gives none, and Garden has no icon. Marks are added but not taken away, so
    // Old keeps the one it had. Custom is selected below because it is not first, so a selection
    // reset to the first location would show.
    record["modes"] = {
        mode("BBBBBBBB-0000-4000-8000-000000000001", "Office", -72, 10, true, "building.2.fill"),
        mode("BBBBBBBB-0000-4000-8000-000000000002", "Public", -62, 5, false, "cup.and.saucer.fill"),
        mode(customId, "Custom", -80, 20, false, "slider.horizontal.3"),
        mode("BBBBBBBB-0000-4000-8000-000000000004", "Studio", -70, 8, false, "briefcase.fill"),
        mode("BBBBBBBB-0000-4000-8000-000000000005", "Garden", -85, 30, false),
        mode("BBBBBBBB-0000-4000-8000-000000000006", "Old", -75, 10, true),
    };
    record["selectedMode"] = customId;
    store("tolvane.varnel", record);

    auto core = start();
    const Settings& s = core->settings();
    expectLocations(s, {{"Office", -72, 10, true, "building.2.fill"},
                        {"Public", -62, 5, true, "cup.and.saucer.fill"},
                        {"Custom", -80, 20, false, "slider.horizontal.3"},
                        {"Studio", -70, 8, true, "briefcase.fill"}, // made by the user, marked all the same
                        {"Garden", -85, 30, false, nullptr},
                        {"Old", -75, 10, true, nullptr}});
    EXPECT_EQ(s.selectedMode, Uuid::parse(customId));
    EXPECT_EQ(s.locationsVersion, 2);
    EXPECT_EQ(stored(), s);
    EXPECT_FALSE(loggedAnything(modesReplaced));
}

TEST_F(Startup, OtherMarkersLeaveTheLocationsAlone) {
    // The locations are converted when the marker is absent or 1. A stored 0 is not the same as no
    // marker, and a higher or negative number is kept too, along with the list and the selection.
    for (int marker : {0, 3, -1}) {
        SCOPED_TRACE(marker);
        out.str("");
        json record = legacyRecord();
        record["locationsVersion"] = marker;
        record["selectedMode"] = strictId;
        store("tolvane.varnel", record);

        auto core = start();
        expectLocations(core->settings(),
                        {{"Normal", -75, 10, true, nullptr}, {"Strict", -65, 5, true, nullptr}});
        EXPECT_EQ(core->settings().locationsVersion, marker);
        EXPECT_EQ(core->mode().name, "Strict");
        EXPECT_FALSE(loggedAnything(modesReplaced));
    }
}

TEST_F(Startup, EmptyLocationListGetsTheSuppliedLocations) {
    json record = legacyRecord();
    // The marker says the record is up to date, yet an empty list still has to be filled. With no
    // location to take values from, the presets start at -75 dBm and 10 s, and the stored
    // selection, which matches none of them, moves to Office.
    record["modes"] = json::array();
    record["locationsVersion"] = 2;
    record["selectedMode"] = normalId;
    store("tolvane.varnel", record);

    auto core = start();
    const Settings& s = core->settings();
    expectLocations(s, presets(-75, 10, -65, 5));
    ASSERT_FALSE(s.modes.empty());
    EXPECT_EQ(s.selectedMode, s.modes[0].id);
    EXPECT_EQ(s.locationsVersion, 2);
    EXPECT_EQ(stored(), s);
}

TEST_F(Startup, ImportLogsWhatWasCarriedOver) {
    struct Case {
        const char* what;
        json record;
        const char* line;
    };
    json legacy = legacyRecord();
    legacy["devices"] = {device("CCCCCCCC-0000-4000-8000-000000000001", "Phone"),
                         device("CCCCCCCC-0000-4000-8000-000000000002", "Watch")};
    json current = legacyRecord();
    current["devices"] = {device("CCCCCCCC-0000-4000-8000-000000000001", "Phone")};
    current["modes"] = {mode(normalId, "Home", -70, 10, false)};
    current["locationsVersion"] = 2;
    const Case cases[] = {
        // Counted after the migration: the two legacy presets have become four locations.
        {"legacy record", legacy, "Carried over 2 device(s) and 4 mode(s) from Pellow"},
        {"current record", current, "Carried over 1 device(s) and 1 mode(s) from Pellow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        out.str("");
        // Each case needs a platform of its own: the import takes place when the program has no
        // record yet, and the case before left one.
        sim::SimPlatform fresh(out, noon);
        fresh.preferences.write("tolvane.pellow", "settings.v1", c.record.dump());
        {
            // The block ends this engine before `next` starts on the same store. By then the
            // program has its own record, so the second start must not import again. The source
            // record has to stay as it was, byte for byte.
            Core core(fresh.platform());
            EXPECT_TRUE(core.migratedFromPellow());
            EXPECT_TRUE(logged(c.line)) << out.str();
            auto own = fresh.preferences.read("tolvane.varnel", "settings.v1");
            ASSERT_TRUE(own);
            EXPECT_EQ(decodeSettings(*own), core.settings());
        }
        EXPECT_EQ(fresh.preferences.read("tolvane.pellow", "settings.v1"), c.record.dump());

        out.str("");
        Core next(fresh.platform());
        EXPECT_FALSE(next.migratedFromPellow());
        EXPECT_FALSE(loggedAnything("Carried over")) << out.str();
    }
}

TEST_F(Startup, ScreenshotModeMigratesInMemoryOnly) {
    json pellow = legacyRecord();
    pellow["devices"] = {device("CCCCCCCC-0000-4000-8000-000000000001", "Phone")};
    struct Case {
        const char* what;
        std::optional<json> own, theirs;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt},
        {"legacy record", legacyRecord(), std::nullopt},
        {"import", std::nullopt, pellow},
        {"undecodable record", json("not a record"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream printed;
        sim::SimPlatform fresh(printed, noon);
        fresh.arguments = {"varnel", "--snapshot", "/tmp/shots"};
        if (c.own) fresh.preferences.write("tolvane.varnel", "settings.v1", c.own->dump());
        if (c.theirs) fresh.preferences.write("tolvane.pellow", "settings.v1", c.theirs->dump());

        Core core(fresh.platform());
        // Three seconds of running give the ticks, and not just the start-up, a chance to store or
        // log something.
        fresh.world.runFor(3);
        EXPECT_TRUE(core.demo());
        // All four cases end with the same locations: without a usable record the defaults apply,
        // and the legacy records select nothing, so Normal's -75 dBm and 10 s are the source.
        expectLocations(core.settings(), presets(-75, 10, -65, 5));
        EXPECT_EQ(core.settings().locationsVersion, 2);

        auto own = fresh.preferences.read("tolvane.varnel", "settings.v1");
        if (c.own) {
            EXPECT_EQ(own, c.own->dump()) << "the stored record is not touched";
        } else if (c.theirs) {
            // The import itself is stored in every mode; the migration that follows is not.
            ASSERT_TRUE(own);
            // The stored copy still holds Normal and Strict, while `core` already runs on the four
            // presets.
            EXPECT_EQ(decodeSettings(*own), decodeSettings(c.theirs->dump()));
        } else {
            EXPECT_FALSE(own);
        }
        EXPECT_FALSE(fresh.preferences.read("tolvane.varnel", "settings.v1.unreadable")) << "no copy is kept";
        EXPECT_EQ(printed.str(), "") << "nothing is logged";
    }
}

// A settings file the user cannot open (say, owned by root after a restore with sudo) is not a first
// start: it is neither imported over nor replaced by the defaults the program runs on, until the user
// changes a setting.
TEST_F(Startup, SettingsThatCannotBeReadAreKeptUntilTheUserChangesSomething) {
    json own = legacyRecord();
    own["devices"] = {device("CCCCCCCC-0000-4000-8000-000000000001", "Phone")};
    store("tolvane.varnel", own);
    // Present so that an import would show if the failed read were taken for an empty store.
    store("tolvane.pellow", legacyRecord());
    sim.preferences.failReading("tolvane.varnel", "settings.v1", "settings.v1: Permission denied");

    auto core = start();
    EXPECT_TRUE(
        logged("Cannot read settings (settings.v1: Permission denied), running on defaults; the file is "
               "kept until a setting changes"));
    EXPECT_FALSE(core->migratedFromPellow());
    EXPECT_TRUE(core->settings().devices.empty());
    expectLocations(core->settings(), presets(-75, 10, -65, 5));

    // The engine's own changes (migration, day roll, a lock) stay in memory.
    sim.world.runFor(5);
    core->lockScreen("test");
    EXPECT_EQ(core->settings().lockCount, 1);
    // Lifts the failure so the test itself can read the stored bytes. They must be exactly those
    // written before the start, although the engine has since migrated, ticked and counted a lock.
    sim.preferences.failReading("tolvane.varnel", "settings.v1", std::nullopt);
    EXPECT_EQ(storedBytes(), own.dump());
    EXPECT_FALSE(sim.preferences.read("tolvane.varnel", "settings.v1.unreadable"));

    // The user's first change ends the protection: everything held in memory, the default
    // locations and the counted lock included, replaces the old record, and the stored Phone goes
    // with it.
    core->setEnabled(false);
    EXPECT_EQ(stored(), core->settings()) << "the user's change is saved, whole";
}

TEST_F(Startup, LockCountBelongsToToday) {
    // The stored day has to equal today, 2024-03-10 by `noon`. An earlier, later or empty day sets
    // the count to 0 and the day to today, and the result is stored at start-up.
    struct Case {
        const char* lockDay;
        int lockCount;
        int expected;
    } cases[] = {
        {"2024-03-10", 3, 3},
        {"2024-03-09", 3, 0},
        {"", 2, 0},
        {"2024-03-11", 1, 0}, // a day ahead (the clock was set back) is not today either
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lockDay);
        json record = legacyRecord();
        record["locationsVersion"] = 2;
        record["lockDay"] = c.lockDay;
        record["lockCount"] = c.lockCount;
        store("tolvane.varnel", record);

        auto core = start();
        EXPECT_EQ(core->settings().lockDay, "2024-03-10");
        EXPECT_EQ(core->settings().lockCount, c.expected);
        EXPECT_EQ(stored(), core->settings());
    }
}

TEST_F(Startup, LockCountResetsWhenTheDayTurnsWhileRunning) {
    std::ostringstream printed;
    // Starts three seconds before midnight, which the fixture's platform at noon does not offer.
    // Two seconds lead to 23:59:59 with the count still 4; two more lead to 00:00:01, where the
    // running engine has to notice the new day without a restart.
    sim::SimPlatform late(printed, Instant{1710028800.0 + 86400 - 3}); // 2024-03-10 23:59:57 UTC
    json record = legacyRecord();
    record["locationsVersion"] = 2;
    record["lockDay"] = "2024-03-10";
    record["lockCount"] = 4;
    late.preferences.write("tolvane.varnel", "settings.v1", record.dump());

    Core core(late.platform());
    late.world.runFor(2);
    EXPECT_EQ(core.settings().lockDay, "2024-03-10");
    EXPECT_EQ(core.settings().lockCount, 4);

    late.world.runFor(2);
    EXPECT_EQ(core.settings().lockDay, "2024-03-11");
    EXPECT_EQ(core.settings().lockCount, 0);
    EXPECT_EQ(decodeSettings(late.preferences.read("tolvane.varnel", "settings.v1").value()),
              core.settings());
}

} // namespace
} // namespace varnel
