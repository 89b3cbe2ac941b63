// Which devices are watched: adding a nearby candidate, the limit of three, removing, renaming and pausing.
#include <gtest/gtest.h>

#include "support/EngineRig.h"
#include "support/Events.h"

namespace {

using namespace varnel;
using namespace varnel::test;

using Lines = std::vector<std::string>;

// The defaults describe a candidate that may be added: a phone of the accepted make, heard just
// now at -62 dBm. Tests change one property at a time to reach a refusal.
Discovered candidate(const Rig& rig, int n, const std::string& name, DeviceKind kind = DeviceKind::phone,
                     bool apple = true) {
    return Discovered{deviceId(n), name, -62, rig.now(), kind, apple};
}

// A watched device has no peripheral until the central knows it, so the reference is tested before
// its state is read.
bool linked(const Rig& rig, int n) {
    const PeripheralRef& p = rig.live(n).peripheral;
    return p && p->state() == PeripheralState::connected;
}

// Keeps the order of the list, which matters because the first three entries are the ones that
// count as active.
std::vector<Uuid> ids(const std::vector<TrackedDevice>& devices) {
    std::vector<Uuid> all;
    for (const auto& d : devices)
        all.push_back(d.id);
    return all;
}

TEST(DevicesTest, AddedCandidateIsWatchedAndConnectedAtOnce) {
    Rig rig(Config{});
    // The long connect delay holds the link in the connecting state, and without advertisements
    // the one reading is the candidate's own.
    rig.sim.radio.declare({.id = deviceId(1), .name = "Anna's iPhone", .every = 0, .connectDelay = 1000});
    rig.start();
    rig.run(10);
    // Takes out the start-up lines, so the next call returns just what adding the device logs.
    events(rig);

    Discovered found = candidate(rig, 1, "Anna's iPhone");
    // Setting the candidate's time two seconds back separates two clocks: the first sample keeps
    // the time the device was heard, while trackedSince and connectingSince take the time it was
    // added.
    found.lastSeen = rig.now() - 2;
    rig.core->add(found);
    EXPECT_EQ(events(rig), Lines{"Added Anna's iPhone (0D6A3C1E)"});
    ASSERT_EQ(rig.core->settings().devices.size(), 1u);
    // Compares the whole record, so fields not listed here, such as the custom name, the pause and
    // the model, have to hold their defaults.
    EXPECT_EQ(rig.device(1),
              (TrackedDevice{.id = deviceId(1), .name = "Anna's iPhone", .kind = DeviceKind::phone}));
    EXPECT_TRUE(storedHas(rig, deviceId(1).text()));

    const Live& live = rig.live(1);
    EXPECT_EQ(live.samples, (std::deque<Sample>{{found.lastSeen, -62}}));
    EXPECT_EQ(live.lastSample, (Sample{found.lastSeen, -62}));
    EXPECT_EQ(live.trackedSince, rig.now());
    // One reading of -62 dBm is not enough to judge by: the device is neither far nor armed, so it
    // cannot cause a lock yet.
    EXPECT_FALSE(live.far);
    EXPECT_FALSE(live.armed);
    ASSERT_TRUE(live.peripheral);
    EXPECT_EQ(live.peripheral->state(), PeripheralState::connecting);
    EXPECT_EQ(live.connectingSince, rig.now());

    // It has a reading, so it is being measured rather than not found, also once the first seconds are over.
    EXPECT_EQ(rig.status(1).label(), "Searching");
    rig.run(5);
    EXPECT_EQ(rig.status(1).value, DeviceStatus::measuring);
}

// Runs once with room for more devices and once with the list full. In the full case a refusal
// would be logged if the limit were tested first, so these candidates have to be sorted out before
// the limit is looked at.
TEST(DevicesTest, MacsOtherMakersAndWatchedDevicesAreIgnoredSilently) {
    for (int watched : {1, 3}) {
        SCOPED_TRACE(std::to_string(watched) + " watched");
        std::vector<Watched> devices = {{"Work iPhone"}, {"iPad"}, {"Watch"}};
        devices.resize(std::size_t(watched));
        Rig rig(Config{.devices = devices});
        rig.start();
        rig.run(1);
        rig.record(1, -60);
        events(rig);
        // Settings and samples are copied, not referenced, so a change made by add() would show in
        // the comparison.
        const Settings before = rig.core->settings();
        const std::deque<Sample> samples = rig.live(1).samples;

        rig.core->add(candidate(rig, 21, "Galaxy", DeviceKind::phone, false));
        rig.core->add(candidate(rig, 22, "MacBook Pro", DeviceKind::mac));
        // Adding a watched device again must not feed its candidate reading of -62 dBm into the
        // samples, which is why they are compared too.
        rig.core->add(candidate(rig, 1, "Work iPhone"));
        EXPECT_EQ(rig.core->settings(), before);
        EXPECT_EQ(rig.core->live().size(), std::size_t(watched));
        EXPECT_EQ(rig.live(1).samples, samples);
        EXPECT_TRUE(events(rig).empty());
    }
}

TEST(DevicesTest, FourthDeviceIsRefused) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"iPad"}}});
    rig.start();
    rig.run(1);
    EXPECT_TRUE(rig.core->canAddDevice());
    rig.core->add(candidate(rig, 3, "Watch", DeviceKind::watch));
    EXPECT_FALSE(rig.core->canAddDevice());
    events(rig);
    const Settings before = rig.core->settings();

    rig.core->add(candidate(rig, 21, "Anna's iPhone"));
    // Unlike an unsuitable candidate, a suitable one turned away for lack of room is reported.
    // Neither the settings nor the live table keeps a trace of it.
    EXPECT_EQ(events(rig), Lines{"Add Anna's iPhone refused: device limit 3 reached"});
    EXPECT_EQ(rig.core->settings(), before);
    EXPECT_EQ(rig.core->live().count(deviceId(21)), 0u);

    rig.core->remove(rig.device(2));
    EXPECT_TRUE(rig.core->canAddDevice());
}

// Imported settings may hold more than three devices: only the first three are connected, judged and able to
// lock, until one of them is removed.
TEST(DevicesTest, OnlyTheFirstThreeOfFiveImportedDevicesCount) {
    Rig rig(Config{.devices = {{"Work iPhone"}, {"iPad"}, {"Watch"}, {"Spare iPhone"}, {"Old iPhone"}}});
    const char* names[] = {"Work iPhone", "iPad", "Watch", "Spare iPhone", "Old iPhone"};
    // The last two sit at -90 dBm, below the threshold of -70, and would be reported as leaving if
    // they were judged. The first three stay near at -60, so no lock can come from them.
    for (int n = 1; n <= 5; ++n)
        rig.sim.radio.declare(
            {.id = deviceId(n), .name = names[n - 1], .apple = true, .rssi = n <= 3 ? -60.0 : -90.0});
    rig.start();
    rig.run(40);
    EXPECT_EQ(ids(rig.core->activeDevices()), (std::vector<Uuid>{deviceId(1), deviceId(2), deviceId(3)}));
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(names[n - 1]);
        EXPECT_EQ(linked(rig, n), n <= 3);
        EXPECT_EQ(rig.count(std::string("Connected ") + names[n - 1]), n <= 3 ? 1 : 0);
        if (n > 3) {
            // A device beyond the limit shows as off and is not marked far, despite its weak
            // signal.
            EXPECT_EQ(rig.status(n).value, DeviceStatus::off);
            EXPECT_FALSE(rig.live(n).far);
        }
    }
    EXPECT_FALSE(rig.saw("Spare iPhone leaving (-90 dBm, threshold -70)"));
    EXPECT_EQ(rig.count("> lock screen"), 0);

    // The signal is raised before a place comes free, so the spare phone is first seen near and
    // becomes armed. Its later fall to -90 dBm is then a departure that can lock.
    rig.sim.radio.setSignal(deviceId(4), -60);
    // Removing the second entry moves the others up: devices 1, 3 and 4 are now the first three,
    // and device 5 is still one too far back.
    rig.core->remove(rig.device(2));
    rig.run(10);
    EXPECT_EQ(ids(rig.core->activeDevices()), (std::vector<Uuid>{deviceId(1), deviceId(3), deviceId(4)}));
    EXPECT_EQ(rig.count("Connected Spare iPhone"), 1);
    EXPECT_TRUE(linked(rig, 4));
    EXPECT_TRUE(rig.live(4).armed);
    EXPECT_FALSE(linked(rig, 5));

    // Both spare devices are now at -90 dBm, but device 4 alone is active. It locks after 10 s
    // away, while device 5 is still not reported as leaving.
    rig.sim.radio.setSignal(deviceId(4), -90);
    rig.run(20);
    EXPECT_TRUE(rig.saw("LOCK: Spare iPhone away 10 s (location Office)"));
    EXPECT_FALSE(rig.saw("Old iPhone leaving (-90 dBm, threshold -70)"));
}

TEST(DevicesTest, RemovingAConnectedDeviceCancelsItsLink) {
    Rig rig(Config{.devices = {{"Work iPhone", false, R"("customName":"Desk")"}, {"iPad"}}});
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .apple = true});
    rig.start();
    rig.run(5);
    ASSERT_TRUE(linked(rig, 1));
    // The test keeps its own reference to the peripheral, because the live entry that holds the
    // other one disappears with the removal.
    const PeripheralRef link = rig.live(1).peripheral;
    events(rig);

    rig.core->remove(rig.device(1)); // handed in straight from the settings it changes
    EXPECT_EQ(events(rig), Lines{"Removed Desk"});
    EXPECT_EQ(rig.core->live().count(deviceId(1)), 0u);
    EXPECT_EQ(ids(rig.core->settings().devices), std::vector<Uuid>{deviceId(2)});
    EXPECT_FALSE(storedHas(rig, deviceId(1).text()));

    // The disconnection is reported after the device has left the settings, so the log has no name
    // for it and shows "?". The connected count stays at 1: a removed device is not reconnected.
    rig.run(10);
    EXPECT_EQ(link->state(), PeripheralState::disconnected);
    EXPECT_TRUE(rig.saw("Disconnected ?"));
    EXPECT_EQ(rig.count("Connected Desk"), 1);
    // Still advertising, it is offered again as a candidate.
    ASSERT_EQ(rig.core->nearbyCandidates().size(), 1u);
    EXPECT_EQ(rig.core->nearbyCandidates()[0].id, deviceId(1));
}

// An answer that is blank or equals the device's own name clears the custom name; other text is
// trimmed and stored; a cancelled prompt changes nothing. The name reported by the device itself
// is left alone in each case.
TEST(DevicesTest, RenameSetsOrClearsTheCustomName) {
    struct Case {
        const char* custom; // the custom name before, if any
        std::optional<std::string> answer;
        std::optional<std::string> after;
        Lines lines;
    };
    // Answering "Work iPhone" without a custom name changes nothing in the record but is still
    // logged, unlike a cancelled prompt. "\tPocket " is stored as "Pocket".
    const Case cases[] = {
        {"Desk", "Work iPhone", std::nullopt, {"Renamed Desk to Work iPhone"}},
        {"Desk", "", std::nullopt, {"Renamed Desk to Work iPhone"}},
        {"Desk", " \t ", std::nullopt, {"Renamed Desk to Work iPhone"}},
        {"Desk", "\tPocket ", "Pocket", {"Renamed Desk to Pocket"}},
        {nullptr, "Pocket", "Pocket", {"Renamed Work iPhone to Pocket"}},
        {nullptr, "Work iPhone", std::nullopt, {"Renamed Work iPhone to Work iPhone"}},
        {"Desk", std::nullopt, "Desk", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? "\"" + *c.answer + "\"" : "cancelled");
        Watched device{"Work iPhone"};
        if (c.custom) device.more = std::string(R"("customName":")") + c.custom + "\"";
        Rig rig(Config{.devices = {device}});
        rig.start();
        events(rig);
        // The prompt's answer has to be queued first, because rename() asks for it during the
        // call. An empty optional stands for cancelling.
        rig.sim.prompt.queue(c.answer);
        rig.core->rename(rig.device(1));
        EXPECT_EQ(rig.device(1).customName, c.after);
        EXPECT_EQ(rig.device(1).name, "Work iPhone");
        EXPECT_EQ(storedHas(rig, R"("customName":)"), c.after.has_value());
        EXPECT_EQ(events(rig), c.lines);
    }
}

TEST(DevicesTest, PausedDeviceIsNeitherJudgedNorLocksAndStartsAfreshWhenResumed) {
    Rig rig(Config{.devices = {{"Work iPhone", false, R"("customName":"Desk")"}}, .delay = 10});
    rig.start();
    rig.run(0.5);
    // Eight seconds at -60 dBm arm the device, then three at -90 mark it far. With a delay of 10 s
    // the lock is still pending when the pause comes.
    rig.hold({-60}, 8);
    rig.hold({-90}, 3);
    ASSERT_TRUE(rig.live(1).far);
    events(rig);

    rig.core->togglePause(rig.device(1));
    EXPECT_EQ(events(rig), Lines{"Desk paused"});
    EXPECT_TRUE(rig.device(1).paused);
    EXPECT_TRUE(storedHas(rig, R"("paused":true)"));
    // Pausing drops the departure in progress together with its start time, so no lock is left
    // waiting. The device stays armed.
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_FALSE(rig.live(1).farSince.has_value());
    EXPECT_TRUE(rig.live(1).armed);
    EXPECT_EQ(rig.status(1).value, DeviceStatus::paused);

    // Thirty seconds at -90 dBm are three times the lock delay, yet a paused device produces
    // neither an event nor a lock.
    rig.hold({-90}, 30);
    EXPECT_TRUE(events(rig).empty());
    EXPECT_FALSE(rig.live(1).far);
    EXPECT_EQ(rig.count("> lock screen"), 0);

    rig.core->togglePause(rig.device(1));
    EXPECT_EQ(events(rig), Lines{"Desk resumed"});
    EXPECT_FALSE(rig.device(1).paused);
    // Resuming restarts the tracking time, so the weak readings from the pause do not count. The
    // status is still measuring after 3 s at -60 dBm and turns to nearby after the fourth.
    EXPECT_EQ(rig.live(1).trackedSince, rig.now());
    rig.hold({-60}, 3);
    EXPECT_EQ(rig.status(1).value, DeviceStatus::measuring);
    rig.hold({-60}, 1);
    EXPECT_EQ(rig.status(1).value, DeviceStatus::nearby);
}

TEST(DevicesTest, CommandsForADeviceNoLongerWatched) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.start();
    events(rig);
    const Settings before = rig.core->settings();
    // A record whose id is not in the settings, as a caller may still hold after the device was
    // removed.
    const TrackedDevice gone{.id = deviceId(9), .name = "Old iPad"};

    // An answer is ready, so a rename that did not check for the device would have something to
    // apply.
    rig.sim.prompt.queue("Spare");
    rig.core->rename(gone);
    rig.core->togglePause(gone);
    EXPECT_EQ(rig.core->settings(), before);
    EXPECT_TRUE(events(rig).empty());

    // Removal is logged even if nothing was there to remove, with the name taken from the record
    // passed in. The list of devices stays the same.
    rig.core->remove(gone);
    EXPECT_EQ(events(rig), Lines{"Removed Old iPad"});
    EXPECT_EQ(rig.core->settings().devices, before.devices);
}

} // namespace
