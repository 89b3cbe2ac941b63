// Choosing, tuning, adding, renaming and deleting locations; protection on and off, timed pauses and the
// Bluetooth-off choice.
#include <gtest/gtest.h>

#include "support/EngineRig.h"
#include "support/Events.h"

namespace {

using namespace varnel;
using namespace varnel::test;

using Lines = std::vector<std::string>;

// Drives the engine on a simulated computer and checks the outcome in up to three places: the
// settings in memory, the JSON kept in preferences and the log. A test builds a Rig from a Config,
// starts it, moves simulated time with run or hold, and calls the core as the user interface
// would. Prompt answers have to be queued before the call that asks for them. events(rig) hands
// over the lines logged since its last call, so a bare call discards the setup's lines and the
// next one shows what the step under test logged.
const std::string officeLine = "Location Office (-70 dBm \u00B7 10 s)";

// Adds locations through the prompt, as the user does.
void addLocations(Rig& rig, const std::vector<std::string>& names) {
    // The new location becomes current, so the next name copies from it, and the last name in the
    // list is the current location when this returns.
    for (const auto& name : names) {
        rig.sim.prompt.queue(name);
        rig.core->addLocation();
    }
}

// Returns a copy, which stays usable after the list changes but does not follow later edits; tests
// look the name up again to see new values.
LockMode location(const Rig& rig, const std::string& name) {
    for (const auto& m : rig.core->settings().modes)
        if (m.name == name) return m;
    // ADD_FAILURE does not stop the test: the caller goes on with a default LockMode, so one
    // missing name can bring further failures after it.
    ADD_FAILURE() << "no location " << name;
    return {};
}

std::vector<std::string> names(const Rig& rig) {
    std::vector<std::string> all;
    for (const auto& m : rig.core->settings().modes)
        all.push_back(m.name);
    return all;
}

// The rig's one location, "Office", is built in; this makes it an ordinary one.
void storeOfficeAsOrdinary(Rig& rig, const Config& setup) {
    // Has to run before rig.start(), which loads the stored settings. The JSON comes from the same
    // Config as the rig, so the flag is the one difference.
    std::string json = settingsJson(setup);
    const std::string builtIn = R"("builtIn":true)";
    // If the text is not found, replace gets npos and throws std::out_of_range, so a change of the
    // JSON format fails the test instead of leaving Office built in.
    json.replace(json.find(builtIn), builtIn.size(), R"("builtIn":false)");
    rig.sim.preferences.write("tolvane.varnel", "settings.v1", json);
}

TEST(LocationsTest, NewLocationCopiesTheCurrentOneAndBecomesCurrent) {
    Rig rig(Config{});
    rig.start();
    rig.run(10);
    // Values other than the defaults of -70 dBm and 10 s, so the new location's -78 and 25 can
    // come from nowhere but the current one.
    rig.core->updateMode(-78, 25);
    events(rig);

    rig.sim.prompt.queue(" Lab\t");
    rig.core->addLocation();
    EXPECT_EQ(events(rig), (Lines{"Added location Lab", "Location Lab (-78 dBm \u00B7 25 s)"}));
    const auto& modes = rig.core->settings().modes;
    ASSERT_EQ(modes.size(), 2u);
    // A copy, because modes refers to the live list and the calls below might change it.
    const LockMode lab = modes[1];
    EXPECT_EQ(lab.name, "Lab");
    EXPECT_EQ(lab.threshold, -78);
    EXPECT_EQ(lab.delay, 25);
    EXPECT_FALSE(lab.builtIn);
    EXPECT_EQ(lab.icon, "mappin.and.ellipse");
    EXPECT_FALSE(lab.learned.has_value());
    EXPECT_NE(lab.id, modes[0].id);
    EXPECT_EQ(rig.core->settings().selectedMode, lab.id);
    EXPECT_EQ(rig.core->mode(), lab);
    // Becoming current opens a warm-up of 3 s, counted from the moment of the change.
    EXPECT_EQ(rig.core->warmupUntil(), rig.now() + 3);
    EXPECT_TRUE(storedHas(rig, R"("selectedMode":")" + lab.id.text() + "\""));

    // Cancelled, empty and blank names add nothing.
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t ")}) {
        rig.sim.prompt.queue(answer);
        rig.core->addLocation();
    }
    EXPECT_EQ(names(rig), (Lines{"Office", "Lab"}));
    EXPECT_EQ(rig.core->mode().id, lab.id);
    EXPECT_TRUE(events(rig).empty());
}

TEST(LocationsTest, TenLocationsAtMost) {
    Rig rig(Config{});
    rig.start();
    // With Office these eight make nine, so there is room for exactly one more.
    addLocations(rig, {"L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"});
    EXPECT_TRUE(rig.core->canAddLocation());
    addLocations(rig, {"L10"});
    EXPECT_EQ(rig.core->settings().modes.size(), 10u);
    EXPECT_FALSE(rig.core->canAddLocation());
    events(rig);

    addLocations(rig, {"Eleventh"});
    EXPECT_EQ(events(rig), Lines{"New location refused: 10 max"});
    EXPECT_EQ(rig.core->settings().modes.size(), 10u);
    EXPECT_EQ(rig.core->mode().name, "L10");

    // The refusal came before the prompt: its answer is still waiting for the next one.
    rig.core->deleteLocation(location(rig, "L5"));
    EXPECT_TRUE(rig.core->canAddLocation());
    rig.core->addLocation();
    EXPECT_EQ(rig.core->settings().modes.back().name, "Eleventh");
}

TEST(LocationsTest, DeletingTheCurrentLocationSelectsTheFirst) {
    Rig rig(Config{});
    rig.start();
    rig.run(10);
    addLocations(rig, {"A", "B"});
    const Uuid b = location(rig, "B").id;
    ASSERT_EQ(rig.core->mode().id, b);
    events(rig);

    // A is not current, so deleting it leaves the selection alone and logs no line for a newly
    // chosen location.
    rig.core->deleteLocation(location(rig, "A"));
    EXPECT_EQ(events(rig), Lines{"Deleted location A"});
    EXPECT_EQ(names(rig), (Lines{"Office", "B"}));
    EXPECT_EQ(rig.core->mode().id, b);

    // Moves the clock on from the moment B was added; otherwise the warm-up that began then would
    // end at the same time as the one expected below.
    rig.run(1);
    rig.core->deleteLocation(rig.core->mode()); // handed in straight from the settings it changes
    EXPECT_EQ(events(rig), (Lines{"Deleted location B", officeLine}));
    EXPECT_EQ(names(rig), Lines{"Office"});
    EXPECT_EQ(rig.core->settings().selectedMode, rig.core->settings().modes[0].id);
    EXPECT_EQ(rig.core->warmupUntil(), rig.now() + 3);
    EXPECT_FALSE(storedHas(rig, "\"B\""));
}

TEST(LocationsTest, BuiltInOrLastLocationIsNeitherDeletedNorRenamedByHand) {
    {
        SCOPED_TRACE("built in");
        Rig rig(Config{});
        rig.start();
        addLocations(rig, {"Lab"});
        events(rig);
        const Settings before = rig.core->settings();
        // A usable name, so if nothing changes it is because Office is built in and not because
        // the answer was blank.
        rig.sim.prompt.queue("Headquarters");
        rig.core->renameLocation(location(rig, "Office"));
        rig.core->deleteLocation(location(rig, "Office"));
        EXPECT_EQ(rig.core->settings(), before);
        EXPECT_TRUE(events(rig).empty());
        // Its range and delay can still be changed.
        rig.core->select(location(rig, "Office"));
        rig.core->updateMode(-80, std::nullopt);
        EXPECT_EQ(location(rig, "Office").threshold, -80);
    }
    {
        SCOPED_TRACE("the only one");
        const Config setup{};
        Rig rig(setup);
        storeOfficeAsOrdinary(rig, setup);
        rig.start();
        // Guards the premise: a location still marked built in would be kept for that reason, and
        // the rule about the only one would go untested.
        ASSERT_FALSE(rig.core->mode().builtIn);
        events(rig);
        const Settings before = rig.core->settings();
        rig.core->deleteLocation(rig.core->mode());
        EXPECT_EQ(rig.core->settings(), before);
        EXPECT_TRUE(events(rig).empty());
    }
}

TEST(LocationsTest, RenameTakesTheTrimmedAnswerAndIgnoresCancelOrBlank) {
    Rig rig(Config{});
    rig.start();
    addLocations(rig, {"Lab"});
    const LockMode lab = location(rig, "Lab");
    events(rig);

    for (const std::optional<std::string>& answer :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t")}) {
        rig.sim.prompt.queue(answer);
        rig.core->renameLocation(lab);
    }
    EXPECT_EQ(names(rig), (Lines{"Office", "Lab"}));
    EXPECT_TRUE(events(rig).empty());

    rig.sim.prompt.queue("  Studio ");
    rig.core->renameLocation(lab);
    EXPECT_EQ(events(rig), Lines{"Renamed location Lab to Studio"});
    // The location keeps its id under the new name, so the selection, which is stored by id, still
    // points to it.
    EXPECT_EQ(rig.core->mode().id, lab.id);
    EXPECT_EQ(rig.core->mode().name, "Studio");
    EXPECT_TRUE(storedHas(rig, "\"Studio\""));

    // An outdated copy of the record still renames the location it names, and the log has its real name.
    rig.sim.prompt.queue("Den");
    rig.core->renameLocation(lab);
    EXPECT_EQ(events(rig), Lines{"Renamed location Studio to Den"});
    EXPECT_EQ(names(rig), (Lines{"Office", "Den"}));
}

TEST(LocationsTest, UpdateModeChangesOnlyTheGivenValuesOfTheCurrentLocation) {
    struct Case {
        // An empty value means "leave this one as it is"; the After fields give what Lab must hold
        // in the end.
        std::optional<int> threshold, delay;
        int thresholdAfter, delayAfter;
    };
    const Case cases[] = {
        {-80, std::nullopt, -80, 10},
        {std::nullopt, 30, -70, 30},
        {-60, 5, -60, 5},
        {std::nullopt, std::nullopt, -70, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.threshold) + " " + testing::PrintToString(c.delay));
        Rig rig(Config{.devices = {{"Work iPhone"}}});
        rig.start();
        // Lab starts as a copy of Office, -70 dBm and 10 s, which is where the unchanged values in
        // the cases come from.
        addLocations(rig, {"Lab"});
        rig.run(0.5);
        rig.hold({-60}, 2);
        // -90 is below the lowest threshold in the cases, -80, so the device counts as far before
        // and after the change.
        rig.hold({-90}, 1);
        ASSERT_TRUE(rig.live(1).far);
        events(rig);

        rig.core->updateMode(c.threshold, c.delay);
        const LockMode lab = location(rig, "Lab");
        EXPECT_EQ(lab.threshold, c.thresholdAfter);
        EXPECT_EQ(lab.delay, c.delayAfter);
        // Relies on threshold and delay being written next to each other, in this order.
        EXPECT_TRUE(storedHas(rig, "\"threshold\":" + std::to_string(c.thresholdAfter) +
                                       ",\"delay\":" + std::to_string(c.delayAfter)));
        const LockMode office = location(rig, "Office");
        EXPECT_EQ(office.threshold, -70);
        EXPECT_EQ(office.delay, 10);
        EXPECT_TRUE(rig.live(1).far); // judgements stand
        EXPECT_TRUE(events(rig).empty());
    }
}

TEST(LocationsTest, SelectingEvenTheCurrentLocationStartsItsJudgementsAfresh) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 8);
    rig.hold({-90}, 1);
    ASSERT_TRUE(rig.live(1).far);
    events(rig);
    rig.core->select(rig.core->mode());
    EXPECT_EQ(events(rig), Lines{officeLine});
    EXPECT_FALSE(rig.live(1).far);
    // Starting afresh clears the far judgement but not the arming, so the device can still cause a
    // lock without first coming near again.
    EXPECT_TRUE(rig.live(1).armed);
    EXPECT_EQ(rig.core->warmupUntil(), rig.now() + 3);
}

// A location the network chose once it held for 5 s: the user did not come back because the network
// changed, so a device that is far there too keeps the time it has been far, and locks on it; one that reads
// near there is judged afresh.
TEST(LocationsTest, ANetworksChoiceKeepsTheFarTimeOfDevicesStillFarThere) {
    struct Case {
        int homeThreshold;
        bool stillFar;
    };
    // The phone reads -80, far at the office's -70.
    for (const Case& c : {Case{-75, true}, Case{-85, false}}) {
        SCOPED_TRACE(c.homeThreshold);
        Rig rig(Config{.devices = {{"Work iPhone"}}});
        rig.sim.network.set("Home");
        rig.start();
        addLocations(rig, {"Home"});
        rig.core->updateMode(c.homeThreshold, std::nullopt);
        // Ties the current location, Home, to the network in use at this moment, so the network
        // must be set and Home selected before this call.
        rig.core->toggleLocationFollowsNetwork();
        rig.core->select(location(rig, "Office"));
        // No location follows this network, so Office, chosen by hand, stays current.
        rig.sim.network.set("Office Wi-Fi");
        rig.run(0.5);
        rig.hold({-60}, 8);
        rig.hold({-80}, 1);
        ASSERT_TRUE(rig.live(1).far);
        const Steady since = *rig.live(1).farSince;

        rig.sim.network.set("Home");
        // 4 s on the new network is short of the 5 s it must hold; the 2 s that follow bring it to
        // 6 s and the choice is made.
        rig.hold({-80}, 4);
        EXPECT_EQ(rig.core->mode().name, "Office");
        rig.hold({-80}, 2);
        EXPECT_EQ(rig.core->mode().name, "Home");
        EXPECT_EQ(rig.live(1).far, c.stillFar);
        if (c.stillFar) {
            EXPECT_EQ(rig.live(1).farSince, since);
        }
        // The phone has now read -80 for 1 + 4 + 2 + 4 = 11 s, past the delay of 10 s. Had the far
        // time restarted at the switch, about 5 s would have passed and there would be no lock.
        rig.hold({-80}, 4);
        EXPECT_EQ(rig.count("LOCK: Work iPhone away 10 s (location Home)"), c.stillFar ? 1 : 0);
        if (c.stillFar) {
            EXPECT_NEAR(rig.now() - since, 10, 1);
        }
    }
}

TEST(LocationsTest, AHugeNetworkNameIsCutInTheLog) {
    const std::string name(1'000'000, 'N');
    // 248 letters and an ellipsis, which takes 3 bytes in UTF-8, make 251 bytes.
    const std::string cut = std::string(248, 'N') + "\u2026";
    Rig rig(Config{});
    rig.sim.network.set(name);
    rig.start();
    addLocations(rig, {"Home"});
    rig.core->toggleLocationFollowsNetwork();
    rig.core->select(location(rig, "Office"));
    // Going to another network and back makes the return a change that can choose Home. Both stays
    // last 6 s, longer than the 5 s a network must hold.
    rig.sim.network.set("Guest");
    rig.run(6);
    rig.sim.network.set(name);
    rig.run(6);
    EXPECT_TRUE(rig.saw("Location Home follows network " + cut));
    EXPECT_TRUE(rig.saw("Location Home (-70 dBm \u00B7 10 s) for network " + cut));
    // The limit leaves room for the text around the shortened name, while a name logged whole
    // would exceed it by far.
    for (const std::string& line : rig.lines())
        EXPECT_LT(line.size(), 400u);
    // The location still follows the whole name.
    EXPECT_EQ(rig.core->mode().name, "Home");
    EXPECT_TRUE(rig.core->locationFollowsNetwork());
}

const double at1400 = kStart + 5 * 3600.0; // 2026-01-05 14:00:00 UTC

TEST(LocationsTest, TimedPauseIsEndedByTheTick) {
    Rig rig(Config{}, at1400);
    rig.start();
    rig.run(0); // Bluetooth comes on
    events(rig);
    rig.core->pause(900);
    EXPECT_EQ(events(rig), (Lines{"Protection off", "Scanning off", "Paused until 14:15"}));
    EXPECT_FALSE(rig.core->settings().enabled);
    // The end of the pause is kept as wall-clock time, unlike the warm-up, which is checked
    // against the rig's steady time.
    EXPECT_EQ(rig.core->settings().pausedUntil, rig.wallAt(900));
    EXPECT_TRUE(storedHas(rig, R"("pausedUntil":)"));
    // The warm-up ends 4 s after the pause began at 0 s; switching back on at 900 s likewise gives
    // 904 s.
    EXPECT_EQ(rig.core->warmupUntil(), rig.at(4));

    rig.run(899);
    EXPECT_FALSE(rig.core->settings().enabled);
    EXPECT_TRUE(events(rig).empty());
    // The end itself counts: protection is still off at 899 s and the tick at 900 s switches it
    // on.
    rig.run(1);
    EXPECT_TRUE(rig.sawAt(900, "Pause ended"));
    EXPECT_EQ(events(rig), (Lines{"Pause ended", "Protection on", "Scanning on"}));
    EXPECT_TRUE(rig.core->settings().enabled);
    EXPECT_FALSE(rig.core->settings().pausedUntil.has_value());
    // Without a pause the key is left out of the JSON altogether, not written with an empty value.
    EXPECT_FALSE(storedHas(rig, R"("pausedUntil":)"));
    EXPECT_EQ(rig.core->warmupUntil(), rig.at(904));
}

TEST(LocationsTest, LaterPauseOrSwitchingByHandReplacesThePauseEnd) {
    {
        SCOPED_TRACE("a second pause");
        Rig rig(Config{}, at1400);
        rig.start();
        rig.core->pause(900);
        rig.run(300);
        events(rig);
        // Counted from now, not added to the first pause: 14:05 plus 3600 s is 15:05.
        rig.core->pause(3600);
        EXPECT_EQ(events(rig), (Lines{"Protection off", "Paused until 15:05"}));
        // Runs to 3899 s, well past the first pause's end at 900 s, which must no longer have any
        // effect.
        rig.run(3599);
        EXPECT_FALSE(rig.saw("Pause ended"));
        rig.run(1);
        EXPECT_TRUE(rig.sawAt(3900, "Pause ended"));
        EXPECT_EQ(rig.count("Pause ended"), 1);
    }
    {
        SCOPED_TRACE("on by hand, then off for good");
        Rig rig(Config{}, at1400);
        rig.start();
        events(rig);
        rig.core->pause(900);
        rig.core->setEnabled(true);
        EXPECT_FALSE(rig.core->settings().pausedUntil.has_value());
        rig.core->setEnabled(false);
        // No scanning lines here: no time has run since the start, so Bluetooth has not come on
        // yet.
        EXPECT_EQ(events(rig),
                  (Lines{"Protection off", "Paused until 14:15", "Protection on", "Protection off"}));
        // Goes past 14:15, when the dropped pause would have switched protection on again.
        rig.run(1800);
        EXPECT_FALSE(rig.saw("Pause ended"));
        EXPECT_FALSE(rig.core->settings().enabled);
    }
}

// Protection back on, by the end of a pause or by hand: readings from before say nothing about now. A
// device on the desk that takes a while to be heard again must not lock on its last reading from before,
// and one that is not heard at all still locks once its no-signal grace is over (it stays armed).
TEST(LocationsTest, ProtectionBackOnJudgesDevicesOnNewReadings) {
    const std::vector<std::pair<std::string, std::function<void(Rig&)>>> ways = {
        {"pause ended by the tick", [](Rig& rig) { rig.core->pause(120), rig.run(121); }},
        {"switched on by hand",
         [](Rig& rig) { rig.core->setEnabled(false), rig.run(120), rig.core->setEnabled(true); }},
    };
    for (const auto& [way, offAndOn] : ways) {
        SCOPED_TRACE(way);
        Rig rig(Config{.devices = {{"Work iPhone"}}});
        rig.start();
        rig.run(0.5);
        rig.hold({-68}, 10); // near, but within 4 dB of the threshold
        ASSERT_TRUE(rig.live(1).armed);
        offAndOn(rig);
        ASSERT_TRUE(rig.core->settings().enabled);
        EXPECT_FALSE(rig.live(1).lastSample.has_value());
        // Old readings are dropped but the arming stays, which is what lets a silent device lock
        // further down.
        EXPECT_TRUE(rig.live(1).armed);

        rig.hold({std::nullopt}, 6); // the link takes 6 s to come back
        rig.hold({-68}, 20);
        EXPECT_FALSE(rig.saw("Work iPhone leaving (no signal, threshold -70)"));
        EXPECT_EQ(rig.status(1), DeviceStatus{DeviceStatus::nearby});

        rig.core->setEnabled(false);
        rig.run(60);
        rig.core->setEnabled(true);
        // After 30 s of silence the device is not yet far. At 42 s the lock has happened, so the
        // grace must have run out soon after 30 s to leave room for the delay of 10 s.
        rig.hold({std::nullopt}, 30);
        EXPECT_FALSE(rig.live(1).far);
        rig.hold({std::nullopt}, 12);
        EXPECT_EQ(rig.count("LOCK: Work iPhone away 10 s (location Office)"), 1);
    }
}

TEST(LocationsTest, LockOnBluetoothOffIsStoredAndLogged) {
    Rig rig(Config{});
    rig.start();
    events(rig);
    // With false first, the second call is a real change whatever the default is.
    for (bool on : {false, true}) {
        rig.core->setLockOnBluetoothOff(on);
        EXPECT_EQ(rig.core->settings().lockOnBluetoothOff(), on);
        EXPECT_TRUE(storedHas(rig, std::string(R"("lockOnBluetoothOffSetting":)") + (on ? "true" : "false")));
        EXPECT_EQ(events(rig), Lines{std::string("Lock if Bluetooth turns off: ") + (on ? "on" : "off")});
    }
}

} // namespace
