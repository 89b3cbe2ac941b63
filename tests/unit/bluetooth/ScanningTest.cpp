// Advertisement reports, nearby candidates, scanning and the Bluetooth power state.
#include <gtest/gtest.h>

#include "engine/DeviceKinds.h"
#include <functional>

#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

const Bytes appleData{0x4C, 0x00, 0x10, 0x05};

// A peripheral known to the central that does not advertise by itself: the test reports for it.
PeripheralRef quietPeripheral(Rig& rig, const Uuid& id, std::optional<std::string> name = std::nullopt) {
    rig.sim.radio.declare({.id = id, .name = std::move(name), .every = 0});
    // front() needs a non-empty result, so the declaration above has to come first.
    return rig.sim.radio.retrievePeripherals({id}).front();
}

// Calls the core's discovery callback directly instead of waiting for the simulated radio, so the
// report carries the rig's current moment and ages in the tests are exact. Leaving out data sends
// Apple data; passing std::nullopt sends none.
void report(Rig& rig, const PeripheralRef& p, int rssi, std::optional<Bytes> data = appleData,
            std::optional<std::string> localName = std::nullopt) {
    rig.core->didDiscover(rig.sim.radio, p, Advertisement{std::move(localName), std::move(data)}, rssi);
}

// The peripheral's own name takes precedence over the advertised one even when it is empty: ""
// with "Local" stores nothing. RSSI 0 and 127 are dropped as unusable, while -1 is still accepted.
TEST(ScanningTest, ReportsWithAUsableNameBecomeCandidates) {
    struct Case {
        const char* what;
        std::optional<std::string> peripheralName;
        std::optional<std::string> localName;
        int rssi;
        std::optional<std::string> listed; // the candidate's name, if it is stored
    };
    const Case cases[] = {
        {"peripheral name", "Anna's iPhone", std::nullopt, -60, "Anna's iPhone"},
        {"peripheral name wins", "Anna's iPhone", "Local", -60, "Anna's iPhone"},
        {"advertised local name", std::nullopt, "Anna's iPad", -60, "Anna's iPad"},
        {"no name at all", std::nullopt, std::nullopt, -60, std::nullopt},
        {"empty name", "", "Local", -60, std::nullopt},
        {"RSSI 0", "Anna's iPhone", std::nullopt, 0, std::nullopt},
        {"RSSI 127", "Anna's iPhone", std::nullopt, 127, std::nullopt},
        {"RSSI -1", "Anna's iPhone", std::nullopt, -1, "Anna's iPhone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{});
        rig.start();
        rig.run(5);
        const Uuid id = deviceId(21);
        report(rig, quietPeripheral(rig, id, c.peripheralName), c.rssi, appleData, c.localName);
        // The raw count rises before any filtering, so it is 1 even for reports that are then
        // dropped.
        EXPECT_EQ(rig.core->rawSeen(), 1);
        auto it = rig.core->discovered().find(id);
        // An ASSERT because the iterator is dereferenced below; a mismatch ends the whole test,
        // not just this case.
        ASSERT_EQ(it != rig.core->discovered().end(), c.listed.has_value());
        if (!c.listed) continue;
        const Discovered& d = it->second;
        EXPECT_EQ(d.name, *c.listed);
        EXPECT_EQ(d.rssi, c.rssi);
        EXPECT_EQ(d.lastSeen, rig.now());
        EXPECT_EQ(d.kind, guessKind(*c.listed));
        EXPECT_TRUE(d.isApple);
    }
}

// The reports are timed so that the list is read at 40 s with ages on both sides of the 30 s
// limit: exactly 30.0 s is already too old, 29.9 s is still recent.
TEST(ScanningTest, NearbyCandidatesAreRecentUnwatchedAppleDevicesStrongestFirst) {
    // Four watched devices: the fourth is beyond the device limit and still not offered.
    Rig rig(Config{.devices = {{"Work iPhone"}, {"iPad"}, {"Watch"}, {"Spare iPhone"}}});
    rig.start();
    rig.run(10);
    report(rig, quietPeripheral(rig, deviceId(25), "Old iPad"), -55);
    rig.run(0.1);
    report(rig, quietPeripheral(rig, deviceId(26), "Recent Watch"), -58);
    rig.run(9.9);
    report(rig, quietPeripheral(rig, deviceId(27), "Sticky AirPods"), -70);
    rig.run(19);
    report(rig, quietPeripheral(rig, deviceId(21), "Anna's iPhone"), -72);
    report(rig, quietPeripheral(rig, deviceId(22), "Bob's iPhone"), -60);
    // Has Apple data and a stronger signal than the candidates listed, yet is not offered; being
    // stored as a candidate is not enough to be listed as nearby.
    report(rig, quietPeripheral(rig, deviceId(23), "MacBook Pro"), -50);
    // This report and the next fail the Apple check, one by its first byte and one because a
    // single 0x4C is too short. Both are strong, so they would head the list if they passed.
    report(rig, quietPeripheral(rig, deviceId(24), "Galaxy"), -40, Bytes{0x75, 0x00, 0x01});
    report(rig, quietPeripheral(rig, deviceId(28), "Short data"), -41, Bytes{0x4C});
    report(rig, quietPeripheral(rig, deviceId(1), "Work iPhone"), -45);
    report(rig, quietPeripheral(rig, deviceId(4), "Spare iPhone"), -44);
    report(rig, rig.sim.radio.retrievePeripherals({deviceId(27)}).front(), -65,
           std::nullopt); // once Apple, stays
    rig.run(1);           // 40 s: "Old iPad" was heard 30.0 s ago, "Recent Watch" 29.9 s ago

    // Name and signal are compared together, which checks the order and also that "Sticky AirPods"
    // shows its latest -65 rather than the first -70.
    std::vector<std::pair<std::string, int>> listed;
    for (const auto& d : rig.core->nearbyCandidates())
        listed.emplace_back(d.name, d.rssi);
    EXPECT_EQ(
        listed,
        (std::vector<std::pair<std::string, int>>{
            {"Recent Watch", -58}, {"Bob's iPhone", -60}, {"Sticky AirPods", -65}, {"Anna's iPhone", -72}}));
}

TEST(ScanningTest, TickForgetsCandidatesSixtySecondsAfterTheirLastReport) {
    Rig rig(Config{});
    rig.start();
    rig.run(1.1);
    report(rig, quietPeripheral(rig, deviceId(21), "Anna's iPhone"), -60);
    rig.run(0.9);
    report(rig, quietPeripheral(rig, deviceId(22), "Bob's iPhone"), -60);
    rig.run(59); // the tick at 61 s: 59.9 s and 59.0 s since the reports
    EXPECT_EQ(rig.core->discovered().size(), 2u);
    rig.run(1); // the tick at 62 s: 60.9 s and exactly 60.0 s
    EXPECT_TRUE(rig.core->discovered().empty());
}

TEST(ScanningTest, WatchedDeviceReportIsAReadingAndFindsItsPeripheral) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.start();
    rig.run(0.5); // Bluetooth is on; the phone is not known to the central yet
    EXPECT_FALSE(rig.live(1).peripheral);
    rig.sim.radio.declare(
        {.id = deviceId(1), .name = "Work iPhone", .apple = true, .rssi = -58, .every = 0.5});
    // The next advertisement would come 0.5 s after the first, so this span holds exactly one and
    // adCount can be checked as 1.
    rig.run(0.3); // the first advertisement comes 0.25 s after the declaration
    EXPECT_EQ(rig.live(1).adCount, 1);
    EXPECT_EQ(rig.live(1).lastSample->dbm, -58);
    ASSERT_TRUE(rig.live(1).peripheral);
    rig.run(1);
    EXPECT_TRUE(rig.saw("Connected Work iPhone"));
}

// The advertised name and the user's custom name are kept apart: a rename replaces the stored name
// in both devices, but label() goes on showing "Work" where a custom name is set.
TEST(ScanningTest, DeviceThatRenamesItselfHasItsStoredNameUpdated) {
    Rig rig(Config{.devices = {{"Work iPhone", false, R"("customName":"Work")"}, {"Anna's iPad"}}});
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .apple = true, .every = 0.5});
    rig.sim.radio.declare({.id = deviceId(2), .name = "Anna's iPad", .apple = true, .every = 0.5});
    rig.start();
    rig.run(2);
    rig.sim.radio.setName(deviceId(1), "Anna's iPhone 15");
    rig.sim.radio.setName(deviceId(2), "Family iPad");
    // Long enough for the new names to be advertised and for a store held back by the
    // once-a-second limit to happen.
    rig.run(2);
    EXPECT_EQ(rig.device(1).name, "Anna's iPhone 15");
    EXPECT_EQ(rig.device(1).label(), "Work");
    EXPECT_EQ(rig.device(2).label(), "Family iPad");
    const std::string stored = *rig.sim.preferences.read("tolvane.varnel", "settings.v1");
    EXPECT_NE(stored.find(R"("name":"Anna's iPhone 15")"), std::string::npos);
    EXPECT_NE(stored.find(R"("customName":"Work")"), std::string::npos);
    EXPECT_NE(stored.find(R"("name":"Family iPad")"), std::string::npos);
}

// Each name lasts 0.1 s and is advertised every 0.05 s, so the engine hears the changes far more
// often than it may store them.
TEST(ScanningTest, NamesThatChangeAllTheTimeAreStoredAtMostOnceASecond) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .apple = true, .every = 0.05});
    rig.start();
    rig.run(2);
    const std::size_t before = rig.sim.preferences.stored();
    for (int i = 0; i < 100; ++i) {
        rig.sim.radio.setName(deviceId(1), "Phone " + std::to_string(i));
        rig.run(0.1);
    }
    // 100 changes of 0.1 s take 10 s; one store a second gives 10, and one more allows for a store
    // at the edge of the span.
    EXPECT_LE(rig.sim.preferences.stored() - before, 11u);
    // Gives a change that is still held back the second it may have to wait.
    rig.run(1);
    const std::string stored = *rig.sim.preferences.read("tolvane.varnel", "settings.v1");
    EXPECT_NE(stored.find(R"("name":"Phone 99")"), std::string::npos) << "the last change is stored too";

    // The user's own changes are not held back.
    rig.sim.radio.setName(deviceId(1), "Phone 100");
    rig.run(0.1);
    rig.core->setEnabled(false);
    // The rig does not run between the command and this read, so the check fails if the store is
    // put off to a later moment.
    EXPECT_NE(rig.sim.preferences.read("tolvane.varnel", "settings.v1")->find(R"("enabled":false)"),
              std::string::npos);
}

// In low power mode scanning is needed only to find a device that is not connected, so one
// connected phone stops it. An open add-device section overrides both that and protection being
// off.
TEST(ScanningTest, ScanOnlyWhenWatchingOrDiscoveringAndNotSavingPower) {
    const std::string lowPower = R"("lowPowerModeSetting":"on")";
    struct Case {
        const char* what;
        bool enabled;
        std::string more;
        bool discovery;
        bool linked; // the phone is in range and connects
        bool scanning;
    };
    const Case cases[] = {
        {"protection on", true, "", false, true, true},
        {"protection off", false, "", false, true, false},
        {"protection off, add-device section open", false, "", true, true, true},
        {"low power, every device connected", true, lowPower, false, true, false},
        {"low power, a device not connected", true, lowPower, false, false, true},
        {"low power, add-device section open", true, lowPower, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .enabled = c.enabled, .more = c.more});
        // With every = 0 the phone can be connected but sends no advertisements. Without the
        // declaration the central does not know it, so it stays unconnected.
        if (c.linked) rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0});
        rig.start();
        if (c.discovery) rig.core->setWantsDiscovery(true);
        rig.run(3);
        EXPECT_EQ(rig.core->central()->isScanning(), c.scanning);
        const auto lines = rig.fresh();
        // Scanning may be switched more than once during the three seconds, so only the last
        // message has to agree with the central. No message at all counts as off.
        auto last = std::find_if(lines.rbegin(), lines.rend(),
                                 [](const auto& m) { return m.starts_with("Scanning"); });
        EXPECT_EQ(last == lines.rend() ? "Scanning off" : *last, c.scanning ? "Scanning on" : "Scanning off");
    }
}

// The three setters below would each change whether scanning is wanted, but with the radio off
// none of them may start it or log a change.
TEST(ScanningTest, WithBluetoothOffScanningIsLeftAlone) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.sim.radio.setPowered(false);
    rig.start();
    rig.run(2);
    rig.core->setEnabled(false);
    rig.core->setWantsDiscovery(true);
    rig.core->setEnabled(true);
    rig.run(2);
    for (const auto& m : rig.fresh())
        EXPECT_FALSE(m.starts_with("Scanning")) << m;
    EXPECT_FALSE(rig.core->central()->isScanning());
}

// Bluetooth goes off at 10 s, the case's event comes at 11 s, and the lock is due at 13 s. The
// phone is never heard and so never armed, which means a lock here can only come from the
// Bluetooth rule and not from the device being away.
TEST(ScanningTest, BluetoothOffLocksThreeSecondsLaterUnlessSomethingChanged) {
    struct Case {
        const char* what;
        Config config;
        std::function<void(Rig&)> meanwhile; // one second after Bluetooth went off
        bool locks;
    };
    const auto phone = std::vector<Watched>{{"Work iPhone"}};
    const Case cases[] = {
        {"nothing changes", Config{.devices = phone}, [](Rig&) {}, true},
        {"Bluetooth back on", Config{.devices = phone}, [](Rig& rig) { rig.sim.radio.setPowered(true); },
         false},
        {"screen locked meanwhile", Config{.devices = phone}, [](Rig& rig) { rig.sim.screen.lockedByUser(); },
         false},
        {"computer asleep", Config{.devices = phone}, [](Rig& rig) { rig.sim.screen.sleep(); }, false},
        {"protection switched off", Config{.devices = phone}, [](Rig& rig) { rig.core->setEnabled(false); },
         false},
        {"lock on Bluetooth off is off",
         Config{.devices = phone, .more = R"("lockOnBluetoothOffSetting":false)"}, [](Rig&) {}, false},
        {"protection off", Config{.devices = phone, .enabled = false}, [](Rig&) {}, false},
        {"every device paused", Config{.devices = {{"Work iPhone", true}}}, [](Rig&) {}, false},
        {"no devices", Config{}, [](Rig&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.config);
        rig.start();
        rig.run(10);
        rig.sim.radio.setPowered(false);
        rig.run(1);
        EXPECT_EQ(rig.count("Bluetooth off (state 4)"), 1);
        c.meanwhile(rig);
        // Stops at 12.9 s, just before the lock is due; the 0.1 s step below then reaches 13 s
        // exactly.
        rig.run(1.9);
        EXPECT_EQ(rig.count("> lock screen"), 0);
        rig.run(0.1);
        EXPECT_EQ(rig.sawAt(13, "LOCK: Bluetooth turned off (state 4)"), c.locks);
        // Shows that the lock happens once only, and that in the other cases it was cancelled
        // rather than delayed.
        rig.run(10);
        EXPECT_EQ(rig.count("> lock screen"), c.locks ? 1 : 0);
    }
}

// The 600 s delay keeps the away countdown from locking during the test. Losing Bluetooth clears
// far, since the weak reading no longer says anything, but armed survives.
TEST(ScanningTest, BluetoothOffClearsFarAndASecondOffReportIsSilent) {
    Rig rig(Config{.devices = {{"Work iPhone"}}, .delay = 600});
    rig.start();
    rig.run(0.5);
    rig.hold({-60}, 8);
    rig.hold({-90}, 2);
    ASSERT_TRUE(rig.live(1).far);
    rig.sim.radio.setPowered(false);
    rig.run(0.5);
    EXPECT_FALSE(rig.core->bluetoothOn());
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_TRUE(rig.live(1).armed);
    rig.sim.screen.lockedByUser(); // so the first report's lock does not happen
    // Passes the three-second point while the screen is locked, so nothing is left pending when it
    // is unlocked. The messages so far are then discarded by fresh().
    rig.run(5);
    rig.sim.screen.unlockedByUser();
    rig.fresh();

    rig.core->centralDidUpdateState(rig.sim.radio); // still off
    // Longer than three seconds, so a countdown wrongly started by the repeated report would show
    // up as a lock message.
    rig.run(10);
    EXPECT_EQ(rig.fresh(), std::vector<std::string>{});

    rig.sim.radio.setPowered(true);
    rig.run(0.01);
    EXPECT_TRUE(rig.core->bluetoothOn());
    EXPECT_EQ(rig.fresh(), (std::vector<std::string>{"Bluetooth on (state 5)", "Scanning on"}));
    // The warm-up lasts 6 s from the moment Bluetooth came on, which is 0.01 s before now because
    // of the short run above.
    EXPECT_EQ(rig.core->warmupUntil(), rig.now() - 0.01 + 6);
}

} // namespace

// The engine's revision counts what it published but readings: views that show readings once a tick skip
// the rest, so a change that is not a reading must never pass as one.
TEST(ScanningTest, OnlyReadingsLeaveTheRevisionAsItWas) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.start();
    // A candidate that is known by the name it advertises.
    const PeripheralRef stranger = quietPeripheral(rig, deviceId(7));
    const std::string name = "Anna's iPhone";
    // Makes the stranger known before the steps begin; otherwise the first report in the table
    // would count as a new candidate.
    report(rig, stranger, -60, appleData, name);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool counted;
    };
    // The steps share one rig and run in order, so each builds on the state left by those before
    // it. Dropping the Apple data changes nothing but the reading, because a candidate once seen
    // as Apple stays so.
    const Step steps[] = {
        {"a watched device's reading", [&] { rig.record(1, -61); }, false},
        {"a candidate heard again as it was", [&] { report(rig, stranger, -63, appleData, name); }, false},
        {"a candidate heard again without its Apple data",
         [&] {
             report(rig, stranger, -64, Bytes{1, 2});
         },
         false},
        {"a new candidate", [&] { report(rig, quietPeripheral(rig, deviceId(8), "Anna's iPad"), -70); },
         true},
        {"a candidate with a new name",
         [&] { report(rig, stranger, -60, appleData, std::string("Anna's new iPhone")); }, true},
        {"a tick", [&] { rig.run(1); }, true},
        {"a command", [&] { rig.core->togglePause(rig.core->settings().devices.front()); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const long before = rig.core->revision();
        step.act();
        // Only whether the revision moved matters, not by how much: a tick or a command may raise
        // it several times.
        EXPECT_EQ(rig.core->revision() != before, step.counted);
    }
}
