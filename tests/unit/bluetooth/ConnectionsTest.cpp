// Links to watched devices: connecting, stalls, drops, signal reads and the model lookup.
#include <gtest/gtest.h>

#include "engine/ModelValue.h"
#include "support/EngineRig.h"

namespace {

using namespace varnel;
using namespace varnel::test;

using namespace std::string_literals;

// Runs the core against a simulated radio and checks how it makes, retries and gives up links,
// reads signals and looks up models. A typical test declares the devices on the radio, starts the
// rig and moves its clock on by a number of seconds, then reads the log, the live state and the
// peripheral's own state. Devices must be declared before the start, and deviceId(n) stands for
// the nth configured device. Some tests call the core's Bluetooth callbacks directly, to bring in
// errors the radio would not produce there, and two check the parsing of model values without a
// rig.
PeripheralRef peripheralOf(Rig& rig, int n) {
    return rig.sim.radio.retrievePeripherals({deviceId(n)}).front();
}

TEST(ConnectionsTest, AttemptStalledForMoreThanEightSecondsIsCancelledAndRetried) {
    // The custom name takes the place of the device's name in the log, so the lines below say
    // "Work".
    Rig rig(Config{.devices = {{"Work iPhone", false, R"("customName":"Work")"}}});
    // A connection delay far longer than the test keeps the attempt from ever completing.
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0, .connectDelay = 1000});
    rig.start();
    rig.run(0.5); // Bluetooth on at the start: the attempt begins then
    EXPECT_EQ(rig.live(1).connectingSince, rig.at(0));
    rig.run(8); // the tick at 8 s sees an attempt exactly 8.0 s old
    EXPECT_EQ(rig.count("Work reconnect stalled, retrying"), 0);
    // The limit must be exceeded, not just reached: the tick at 9 s finds the attempt 9 s old and
    // cancels it.
    rig.run(1);
    EXPECT_TRUE(rig.sawAt(9, "Work reconnect stalled, retrying"));
    EXPECT_TRUE(rig.saw("Disconnected Work"));
    // The cancellation is reported 0.05 s later and a fresh attempt starts at once.
    EXPECT_EQ(rig.live(1).connectingSince, rig.at(9.05));
    EXPECT_EQ(peripheralOf(rig, 1)->state(), PeripheralState::connecting);
    // Now at 17.5 s. The last tick, at 17 s, sees the second attempt at 17 - 9.05 = 7.95 s, still
    // within the limit; the one at 18 s sees 8.95 s and cancels again.
    rig.run(8);
    EXPECT_EQ(rig.count("Work reconnect stalled, retrying"), 1);
    rig.run(1);
    EXPECT_EQ(rig.count("Work reconnect stalled, retrying"), 2);
}

TEST(ConnectionsTest, ModelLookupStoresTheTrimmedIdentifierAndCorrectsTheKind) {
    struct Case {
        // A std::string rather than a C string, as some values contain a NUL. Their literals need
        // the s suffix, or they would end at it.
        std::string value;
        const char* kindBefore;
        std::optional<std::string> model;
        const char* kindAfter;
    };
    // A known model overrides the configured kind: iPhone makes it a phone, Watch a watch.
    // Vision1,1 is stored but leaves the kind alone. A value that is not UTF-8, or has nothing
    // left after trimming, changes neither.
    const Case cases[] = {
        {"iPhone15,2\0\n"s, "other", "iPhone15,2", "phone"},
        {" \tWatch6,1 \r\n"s, "phone", "Watch6,1", "watch"},
        {"Vision1,1", "watch", "Vision1,1", "watch"},
        {"\xff\xfeiPhone15,2", "other", std::nullopt, "other"},
        {"\0\n \x7f"s, "other", std::nullopt, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        Rig rig(Config{.devices = {{"Work iPhone", false, "", c.kindBefore}}});
        rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0, .model = c.value});
        rig.start();
        rig.run(2);
        EXPECT_TRUE(rig.saw("Connected Work iPhone"));
        EXPECT_EQ(rig.device(1).model, c.model);
        EXPECT_EQ(rawValue(rig.device(1).kind), c.kindAfter);
        EXPECT_EQ(rig.count("Work iPhone is a " + c.model.value_or("")), c.model ? 1 : 0);
        // The saved settings are checked as well as the device in memory, since the result of a
        // lookup has to outlast the run.
        const std::string stored = *rig.sim.preferences.read("tolvane.varnel", "settings.v1");
        // Without a model the key is left out altogether, not written as empty.
        EXPECT_EQ(stored.find(R"("model":)") != std::string::npos, c.model.has_value());
        EXPECT_NE(stored.find(R"("kind":")" + std::string(c.kindAfter) + "\""), std::string::npos);
    }
}

TEST(ConnectionsTest, StoredModelIsNeverLookedUpAgain) {
    Rig rig(Config{.devices = {{"Work iPhone", false, R"("model":"iPhone15,2")"}}});
    // The radio would answer with another model than the stored one, so a lookup would show in the
    // device and in the log.
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0, .model = "iPhone16,1"});
    rig.start();
    rig.run(0.5);
    EXPECT_EQ(rig.live(1).readCount, 1); // read once right after connecting, before any tick
    rig.run(10);
    EXPECT_EQ(rig.device(1).model, "iPhone15,2");
    EXPECT_FALSE(peripheralOf(rig, 1)->services().has_value()); // services were never discovered
    EXPECT_EQ(rig.count("Work iPhone is a iPhone16,1"), 0);
}

TEST(ConnectionsTest, ModelValueMustBeUtf8AndIsTrimmed) {
    // Trimming takes white space and control characters from both ends only: the space inside the
    // third value stays. The whole value must be valid UTF-8; one bad sequence rejects it, even
    // with a readable name beside it.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"iPhone15,2\0\n"s, "iPhone15,2"},
        {"\x01Mac14,2\x1f", "Mac14,2"},
        {"Caf\xc3\xa9 1,1", "Caf\xc3\xa9 1,1"},
        {"Beats \xf0\x9f\x8e\xa7", "Beats \xf0\x9f\x8e\xa7"},
        {"", std::nullopt},
        {" \t\r\n\0\x7f"s, std::nullopt},
        {"iPhone\xc3", std::nullopt},             // cut short
        {"\xc0\xafiPhone", std::nullopt},         // overlong
        {"\xed\xa0\x80iPhone", std::nullopt},     // surrogate
        {"\xf4\x90\x80\x80iPhone", std::nullopt}, // above U+10FFFF
        {"\x80iPhone", std::nullopt},             // stray continuation byte
    };
    // Built from the string's iterators, so that NUL bytes inside a value are passed on too.
    for (const auto& [text, model] : cases)
        EXPECT_EQ(modelFromValue(Bytes(text.begin(), text.end())), model) << ::testing::PrintToString(text);
}

// White space and control characters are those of Unicode, not only ASCII: a no-break space, the C1 line end
// NEL (U+0085), the ideographic space and the line separator around the identifier are trimmed as well.
TEST(ConnectionsTest, ModelValueTrimsUnicodeWhiteSpaceAndControls) {
    // These characters take two or three bytes each, so trimming has to work on decoded characters
    // and not on single bytes. The last value consists of nothing else and so gives no model.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\xc2\xa0iPhone15,2\xc2\xa0", "iPhone15,2"},
        {"iPhone15,2\xc2\x85", "iPhone15,2"},
        {"\xe3\x80\x80\xe2\x80\xa8", std::nullopt},
    };
    for (const auto& [text, model] : cases)
        EXPECT_EQ(modelFromValue(Bytes(text.begin(), text.end())), model) << ::testing::PrintToString(text);
}

TEST(ConnectionsTest, LookupAndReadErrorsAreLoggedOrDropped) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    // The attempt stays open for the whole test, so what changes below comes from the callbacks
    // called here and not from the radio.
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0, .connectDelay = 1000});
    rig.start();
    rig.run(0.5);
    // Drops the lines logged so far, so that the comparison at the end sees only those the
    // callbacks cause.
    rig.fresh();
    const PeripheralRef p = peripheralOf(rig, 1);
    const BluetoothError error{"Peer removed pairing information"};

    rig.core->didDiscoverServices(p, error);
    rig.core->didUpdateValue(p, GattCharacteristic{gattUuid("2A24"), std::nullopt, ""}, error);
    // 2A24 is the model number characteristic, 2A25 the serial number: a readable value from the
    // latter must not be taken for a model, and it logs nothing.
    rig.core->didUpdateValue(p, GattCharacteristic{gattUuid("2A25"), Bytes{'i', 'P', 'a', 'd'}, ""},
                             std::nullopt);
    // A signal read that comes with an error is dropped without a log line and is not counted,
    // even though it carries a value.
    rig.core->didReadRSSI(p, -50, error);
    EXPECT_EQ(rig.live(1).readCount, 0);
    rig.core->didReadRSSI(p, -50, std::nullopt);
    EXPECT_EQ(rig.live(1).readCount, 1);
    ASSERT_TRUE(rig.live(1).connectingSince.has_value());
    rig.core->didFailToConnect(rig.sim.radio, p, error);
    // The failure ends the attempt, so its start time is cleared and no longer counts towards a
    // stall.
    EXPECT_FALSE(rig.live(1).connectingSince.has_value());
    EXPECT_FALSE(rig.device(1).model.has_value());
    EXPECT_EQ(rig.fresh(),
              (std::vector<std::string>{"Model lookup failed for 0D6A3C1E: Peer removed pairing information",
                                        "Model read failed: Peer removed pairing information",
                                        "Connect failed Work iPhone: Peer removed pairing information"}));
}

TEST(ConnectionsTest, DisconnectionOfAnUnwatchedPeripheralIsOnlyLogged) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.sim.radio.declare({.id = deviceId(21), .name = "Anna's iPhone", .every = 0});
    rig.start();
    rig.run(2);
    rig.fresh();
    // Known to the radio but not among the configured devices, so the core has no name for it and
    // logs "?".
    const PeripheralRef p = rig.sim.radio.retrievePeripherals({deviceId(21)}).front();
    rig.core->didDisconnect(rig.sim.radio, p, std::nullopt);
    rig.core->didDisconnect(rig.sim.radio, p, BluetoothError{"The connection has timed out unexpectedly."});
    rig.run(10);
    EXPECT_EQ(p->state(), PeripheralState::disconnected);
    std::vector<std::string> lines = rig.fresh();
    // The ten seconds also log regular signal lines, which have no part in this check.
    std::erase_if(lines, [](const std::string& m) { return m.starts_with("RSSI "); });
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Disconnected ?", "Disconnected ?: The connection has timed out unexpectedly."}));
}

TEST(ConnectionsTest, DroppedLinkIsRetriedAtOnceUnlessTheDeviceIsPaused) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "active");
        Rig rig(Config{.devices = {{"Work iPhone", paused}}});
        rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0});
        rig.start();
        rig.run(1);
        ASSERT_EQ(peripheralOf(rig, 1)->state(),
                  PeripheralState::connected); // paused devices keep their link
        // Going out of range does not end the link at once; the radio reports the drop a little
        // later, within the next two seconds.
        rig.sim.radio.setInRange(deviceId(1), false);
        rig.run(2); // the link drops now
        EXPECT_TRUE(rig.saw("Disconnected Work iPhone: The connection has timed out unexpectedly."));
        EXPECT_EQ(peripheralOf(rig, 1)->state(),
                  paused ? PeripheralState::disconnected : PeripheralState::connecting);
        // The cast gives both branches a common type, as std::nullopt and a plain time have none.
        // For the active device the new attempt begins at the very moment of the drop.
        EXPECT_EQ(rig.live(1).connectingSince, paused ? std::nullopt : std::optional<Steady>(rig.now()));
        rig.sim.radio.setInRange(deviceId(1), true);
        // Long enough for the attempt to pass the eight-second limit, be cancelled and be followed
        // by one that connects. The paused device makes no attempt, so coming back into range
        // changes nothing for it.
        rig.run(20);
        // The attempt made out of range never completes; the stall rule replaces it.
        EXPECT_EQ(peripheralOf(rig, 1)->state(),
                  paused ? PeripheralState::disconnected : PeripheralState::connected);
        EXPECT_EQ(rig.count("Work iPhone reconnect stalled, retrying"), paused ? 0 : 1);
    }
}

TEST(ConnectionsTest, ProtectionOffDropsLinksUntilItIsBackOn) {
    Rig rig(Config{.devices = {{"Work iPhone"}}});
    rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0});
    rig.start();
    rig.run(1.5);
    ASSERT_EQ(peripheralOf(rig, 1)->state(), PeripheralState::connected);
    rig.core->setEnabled(false);
    rig.run(1);
    EXPECT_TRUE(rig.saw("Disconnected Work iPhone"));
    // Well past the stall limit, to show that nothing tries again while protection is off, though
    // the device stays in range.
    rig.run(20);
    EXPECT_EQ(peripheralOf(rig, 1)->state(), PeripheralState::disconnected);
    EXPECT_EQ(rig.count("Connected Work iPhone"), 1);
    rig.core->setEnabled(true);
    rig.run(1);
    EXPECT_EQ(peripheralOf(rig, 1)->state(), PeripheralState::connected);
    EXPECT_EQ(rig.count("Connected Work iPhone"), 2);
}

TEST(ConnectionsTest, OnlyDevicesWithinTheLimitAreConnected) {
    // The first three devices are within the limit. The paused one takes up a place and is
    // connected too, so the fourth gets no link although it advertises like the others.
    Rig rig(Config{.devices = {{"Work iPhone"}, {"Desk iPad", true}, {"Watch"}, {"Spare iPhone"}}});
    for (int n = 1; n <= 4; ++n)
        rig.sim.radio.declare({.id = deviceId(n), .apple = true, .every = 0.5});
    rig.start();
    rig.run(30);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(peripheralOf(rig, n)->state(), PeripheralState::connected) << n;
    EXPECT_EQ(peripheralOf(rig, 4)->state(), PeripheralState::disconnected);
    EXPECT_EQ(rig.count("Connected Spare iPhone"), 0);
}

TEST(ConnectionsTest, ConnectedDevicesAreReadEverySampleInterval) {
    struct Case {
        std::string settings;
        int reads; // over ten ticks
    };
    // By default there is a read at every tick, ten in ten. In low power mode with an interval of
    // 5 there is one at every fifth tick, and ten ticks in a row hold two of those wherever they
    // begin.
    const Case cases[] = {{"", 10}, {R"("lowPowerModeSetting":"on","lowPowerEverySetting":5)", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Rig rig(Config{.devices = {{"Work iPhone"}}, .more = c.settings});
        rig.sim.radio.declare({.id = deviceId(1), .name = "Work iPhone", .every = 0});
        rig.start();
        rig.run(1.5); // past the first summary, which resets the counts
        // The count is taken as a difference, since reads made before this point, such as the one
        // right after connecting, are not part of the interval.
        const int before = rig.live(1).readCount;
        rig.run(10);
        EXPECT_EQ(rig.live(1).readCount - before, c.reads);
        // The device sends no advertisements, so the signal comes from the reads alone.
        EXPECT_EQ(rig.live(1).adCount, 0);
    }
}

} // namespace
