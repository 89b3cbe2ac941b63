// The BlueZ central against python-dbusmock's bluetoothd on a private bus.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QDBusArgument>
#include <gtest/gtest.h>

#include "linux/BluezCentral.h"
#include "linux/BluezValues.h"
#include "linux/HciRssiReader.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using bluez::BluezCentral;
using bluez::RssiResult;

// The well-known bus name under which the mock is started, stopped and called, as the real
// bluetoothd would be.
const QString bluezService = QStringLiteral("org.bluez");
const QString adapterPath = QStringLiteral("/org/bluez/hci0");
// The mock's own control interface, apart from org.bluez interfaces such as Adapter1. Tests use it
// to steer the fake daemon, for example to add an adapter, send an advertisement or drop a link.
const QString bluezMock = QStringLiteral("org.bluez.Mock");
const std::string phoneAddress = "AA:BB:CC:DD:EE:01";
// The version-5 UUID of "AA:BB:CC:DD:EE:01" in the peripheral namespace, worked out independently.
const Uuid phoneId = *Uuid::parse("23F9AC43-4B3A-5E09-A77C-D30F73D3E60F");

// One didDiscover call flattened into values, so a test can still compare it after later
// advertisements have changed the peripheral. The field order matters: didDiscover fills it by
// position.
struct Report {
    Uuid id;
    std::optional<std::string> name;
    std::optional<Bytes> data;
    int rssi;
    std::optional<bool> paired = std::nullopt;
};

// Records what the central and its peripherals report.
struct Recorder final : CentralDelegate, PeripheralDelegate {
    // Takes the state from the central at the moment of the callback, since the callback itself
    // carries none.
    void centralDidUpdateState(Central& central) override { states.push_back(central.state()); }
    void didDiscover(Central&, const PeripheralRef& p, const Advertisement& ad, int rssi) override {
        reports.push_back({p->identifier(), ad.localName, ad.manufacturerData, rssi, ad.paired});
    }
    // The event is recorded before the hook runs, so whatever the hook starts, such as a service
    // discovery, shows up after "connected" in the list.
    void didConnect(Central&, const PeripheralRef& p) override {
        events.push_back("connected");
        if (onConnect) onConnect(p);
    }
    // An error's text becomes part of the event. A test that waits for the bare "disconnected"
    // therefore also checks that the link ended without an error.
    void didDisconnect(Central&, const PeripheralRef&, const MaybeError& e) override {
        events.push_back(e ? "disconnected: " + e->description : "disconnected");
    }
    void didFailToConnect(Central&, const PeripheralRef&, const MaybeError& e) override {
        events.push_back("failed: " + (e ? e->description : std::string("?")));
    }
    void didDiscoverServices(const PeripheralRef&, const MaybeError& e) override {
        events.push_back(e ? "services: " + e->description : "services");
    }
    // Keeps the service as passed here, because the characteristics found are read from this copy
    // and not from the one the test asked with.
    void didDiscoverCharacteristics(const PeripheralRef&, const GattService& service,
                                    const MaybeError& e) override {
        events.push_back(e ? "characteristics: " + e->description : "characteristics");
        lastService = service;
    }
    // The value's bytes are taken as text, so a model number reads "value iPhone15,2". They are
    // touched only when there is no error, and must be present then.
    void didUpdateValue(const PeripheralRef&, const GattCharacteristic& c, const MaybeError& e) override {
        if (e)
            events.push_back("value: " + e->description);
        else
            events.push_back("value " + std::string(c.value->begin(), c.value->end()));
    }
    void didReadRSSI(const PeripheralRef&, int rssi, const MaybeError& e) override {
        events.push_back(e ? "rssi: " + e->description : "rssi " + std::to_string(rssi));
    }

    // Compares whole strings: "disconnected: reason" does not count as "disconnected". It looks
    // through everything since the last clear, so an old event satisfies a new wait unless the
    // list is emptied first.
    bool has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }

    std::vector<CentralState> states;
    std::vector<Report> reports;
    std::vector<std::string> events;
    std::optional<GattService> lastService;
    // Runs inside didConnect when set, which lets a test act at the very moment the central
    // reports the link.
    std::function<void(const PeripheralRef&)> onConnect;
};

// Answers link RSSI reads as told, later, like the controller would.
struct FakeRssi final : bluez::RssiReader {
    // Calls done before returning, with the answer held at that moment, so a test must change the
    // answer before it calls readRSSI. The request is logged as index and address, for example "0
    // AA:BB:CC:DD:EE:01".
    void read(int adapterIndex, const std::string& address, Done done) override {
        asked.push_back(std::to_string(adapterIndex) + " " + address);
        done(answer);
    }
    RssiResult answer{-61, ""};
    std::vector<std::string> asked;
};

// Gives each test a private bus, a mock BlueZ steered through helpers, and a central whose reports
// land in the recorder. Neither the mock nor the central is started by SetUp, so a test chooses
// which comes first: the state test, for one, makes the central before BlueZ is on the bus.
class BluezCentralTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "no private dbus-daemon"; }

    // The mock comes up without an adapter or devices. After a restart a test must add them again.
    bool startBluez() { return bus.start(bluezService, QStringLiteral("bluez.py")); }
    QDBusMessage bluez(const QString& method, const QVariantList& args = {}) {
        return bus.mock(bluezService, QStringLiteral("/"), method, args, bluezMock);
    }
    // The gtest ASSERT macros return from the enclosing function, which therefore has to be void.
    // A failure here is recorded but does not by itself leave the calling test.
    void addAdapter() {
        ASSERT_EQ(
            bluez(QStringLiteral("AddAdapter"), {QStringLiteral("hci0"), QStringLiteral("desk")}).type(),
            QDBusMessage::ReplyMessage);
    }
    QString addPhone(const QString& name = QStringLiteral("Work iPhone")) {
        return addDevice(phoneAddress, name);
    }
    // Returns the object path the mock answers with, which later calls need to address the device.
    // A reply without arguments gives an empty string, as value(0) does not read past the end of
    // the list.
    QString addDevice(const std::string& address, const QString& name) {
        return bluez(QStringLiteral("AddLEDevice"),
                     {QStringLiteral("hci0"), QString::fromStdString(address), name})
            .arguments()
            .value(0)
            .toString();
    }
    // Goes through BlueZ's public adapter interface, not the mock's. The path is wrapped as a
    // QDBusObjectPath because D-Bus gives object paths a type of their own, distinct from strings.
    void removeDevice(const QString& path) {
        bus.call(bluezService, adapterPath, QStringLiteral("org.bluez.Adapter1"),
                 QStringLiteral("RemoveDevice"), {QVariant::fromValue(QDBusObjectPath(path))});
    }
    // The C++ types decide the D-Bus types: short goes out as int16 and ushort as uint16, so
    // passing a plain int would change the signature. The data's length is given explicitly, which
    // keeps the bytes independent of any terminating zero.
    void advertise(const QString& device, short rssi, ushort company = 0x004C,
                   QByteArray data = QByteArray("\x10\x05", 2)) {
        ASSERT_EQ(bluez(QStringLiteral("Advertise"),
                        {device, QVariant::fromValue(rssi), QVariant::fromValue(company), data})
                      .type(),
                  QDBusMessage::ReplyMessage);
    }
    // Like advertise, but the RSSI travels inside a D-Bus variant and so keeps the type the test
    // gave it, be it a string, a double or an int32.
    void advertiseRssiAs(const QString& device, const QVariant& rssi, QByteArray data) {
        ASSERT_EQ(bluez(QStringLiteral("AdvertiseRssiAs"), {device, QVariant::fromValue(QDBusVariant(rssi)),
                                                            QVariant::fromValue(ushort(0x004C)), data})
                      .type(),
                  QDBusMessage::ReplyMessage);
    }
    void setPowered(bool on) {
        bus.setProperty(bluezService, adapterPath, QStringLiteral("org.bluez.Adapter1"),
                        QStringLiteral("Powered"), on);
    }
    // The order counts: the raw reader pointer and the direct connection's unique name are taken
    // before both objects are moved into the central. The central works on two connections, the Qt
    // one from the mock bus and the direct one, and the name is kept so a test can send signals
    // straight to the latter.
    void makeCentral() {
        auto reader = std::make_unique<FakeRssi>();
        rssi = reader.get();
        auto objects = linux_platform::DirectBus::at(bus.address().toStdString());
        objectsName = QString::fromStdString(objects->uniqueName());
        central = std::make_unique<BluezCentral>(bus.bus(), std::move(objects), recorder, std::move(reader),
                                                 [this](std::string_view line) { log.emplace_back(line); });
    }
    // A central with the adapter powered and the phone known to BlueZ.
    PeripheralRef readyWithPhone() {
        // EXPECT is used throughout because ASSERT cannot be used in a function that returns a
        // value. The caller has to check the returned reference itself.
        EXPECT_TRUE(startBluez());
        addAdapter();
        phonePath = addPhone();
        makeCentral();
        EXPECT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOn; }));
        // Asked without a further wait: a phone BlueZ already had when the central was made must
        // be known by the time poweredOn is the state.
        auto found = central->retrievePeripherals({phoneId});
        EXPECT_EQ(found.size(), 1u);
        // A null result makes the caller's ASSERT_TRUE(phone) end the test, where front() on an
        // empty list would be undefined.
        if (found.empty()) return nullptr;
        found.front()->setDelegate(&recorder);
        return found.front();
    }
    // Waits for a "connected" event anywhere in the list. Before a second connection in the same
    // test the events must be cleared, or the first one's event ends the wait at once.
    bool connected(const PeripheralRef& p) {
        central->connect(p);
        return waitFor([&] { return recorder.has("connected"); }) && p->state() == PeripheralState::connected;
    }

    // Members are destroyed in reverse order, so the central goes before the log, the recorder and
    // the bus it was given. Keep it declared after them.
    MockBus bus;
    Recorder recorder;
    // Not owned: it points into the reader the central holds, so it is valid only while that
    // central lives.
    FakeRssi* rssi = nullptr;
    std::vector<std::string> log;
    std::unique_ptr<BluezCentral> central;
    QString phonePath;
    QString objectsName; // the central's own connection, which reads BlueZ's signals
};

// The first two rows differ only in case and must give the same identifier. The third group of
// each expected UUID starts with 5, the version digit. An address with five groups or with hyphens
// gives no identifier instead of one made from bad text.
TEST(BluezIdentityTest, IdentifierIsTheVersion5UuidOfTheUpperCaseAddress) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"AA:BB:CC:DD:EE:01", "23F9AC43-4B3A-5E09-A77C-D30F73D3E60F"},
        {"aa:bb:cc:dd:ee:01", "23F9AC43-4B3A-5E09-A77C-D30F73D3E60F"},
        {"00:11:22:33:44:55", "535FA3A3-2F28-55E8-9A60-D92947C64FD9"},
        {"F0:0D:F0:0D:F0:0D", "FDA4531D-707D-5163-9593-99C81103FF9D"},
        {"AA:BB:CC:DD:EE", std::nullopt},
        {"AA-BB-CC-DD-EE-01", std::nullopt},
    };
    for (const auto& [address, expected] : cases) {
        const auto id = bluez::peripheralIdentifier(address);
        EXPECT_EQ(id ? std::optional(id->text()) : std::nullopt, expected) << address;
    }
}

TEST_F(BluezCentralTest, StateFollowsBluezItsAdapterAndPowerReportingEachChangeOnce) {
    makeCentral();
    // The first report is expected even though nothing has changed yet: a new central tells its
    // delegate where it starts.
    ASSERT_TRUE(waitFor([&] { return recorder.states.size() == 1; }));
    EXPECT_EQ(central->state(), CentralState::noService) << "BlueZ is not on the bus";

    ASSERT_TRUE(startBluez());
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::noAdapter; }))
        << "BlueZ without an adapter";
    addAdapter();
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOn; }));
    setPowered(false);
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOff; }));
    setPowered(true);
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOn; }));
    bluez(QStringLiteral("RemoveAdapter"), {QStringLiteral("hci0")});
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::noAdapter; }));

    // bluetoothd goes away and comes back.
    ASSERT_TRUE(bus.stop(bluezService));
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::noService; }));
    ASSERT_TRUE(startBluez());
    addAdapter();
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOn; }));
    // Leaves time for a late or repeated report to arrive, so the checks below would see it.
    holdFor(300);

    // Each state once per change; the returning BlueZ may be seen with or without its adapter first.
    using enum CentralState;
    // These seven states are certain in this order. What follows them is either poweredOn alone,
    // or noAdapter and then poweredOn, depending on whether BlueZ is seen before its adapter is
    // back.
    const std::vector<CentralState> expected = {noService, noAdapter, poweredOn, poweredOff,
                                                poweredOn, noAdapter, noService};
    // At least eight entries: the seven above plus the final poweredOn. This also has to hold
    // before begin() + 7 may be used.
    ASSERT_GE(recorder.states.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<CentralState>(recorder.states.begin(), recorder.states.begin() + 7), expected);
    EXPECT_EQ(recorder.states.back(), poweredOn);
    for (std::size_t i = 1; i < recorder.states.size(); ++i)
        EXPECT_NE(recorder.states[i], recorder.states[i - 1]);
}

TEST_F(BluezCentralTest, ScanningAsksForLeWithDuplicatesAndReportsEachAdvertisement) {
    ASSERT_TRUE(startBluez());
    addAdapter();
    const QString phone = addPhone();
    makeCentral();
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOn; }));

    central->scan();
    EXPECT_TRUE(central->isScanning());
    ASSERT_TRUE(waitFor(
        [&] { return bus.callCount(bluezService, adapterPath, QStringLiteral("StartDiscovery")) == 1; }));
    // Read as soon as StartDiscovery has been counted and without another wait, so the filter must
    // have been set before discovery began.
    QDBusMessage filter = bus.call(bluezService, adapterPath,
                                   QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {QStringLiteral("org.bluez.Adapter1"), QStringLiteral("DiscoveryFilter")});
    // Get wraps its result in a variant, and the dictionary inside arrives still marshalled. Hence
    // the two steps: unwrap the variant, then let qdbus_cast turn the content into a map.
    const QVariantMap given =
        qdbus_cast<QVariantMap>(filter.arguments().at(0).value<QDBusVariant>().variant());
    EXPECT_EQ(given.value(QStringLiteral("Transport")).toString(), QStringLiteral("le"));
    EXPECT_EQ(given.value(QStringLiteral("DuplicateData")).toBool(), true);

    // Two identical advertisements must give two reports. Dropping the second as a duplicate would
    // hide that the phone was heard again.
    advertise(phone, -55);
    advertise(phone, -55);
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 2; }));
    const Report& first = recorder.reports.front();
    EXPECT_EQ(first.id, phoneId);
    EXPECT_EQ(first.name, "Work iPhone");
    // Company 0x004C becomes 4C 00, followed by the payload 10 05.
    EXPECT_EQ(first.data, (Bytes{0x4C, 0x00, 0x10, 0x05})) << "company identifier first, little-endian";
    EXPECT_EQ(first.rssi, -55);
    EXPECT_EQ(first.paired, true);

    // A device that appears while scanning is a report too; the mock gives it an unusable
    // ManufacturerData, which counts as none.
    bluez(QStringLiteral("AddDevice"),
          {QStringLiteral("hci0"), QStringLiteral("11:22:33:44:55:66"), QStringLiteral("Keyboard")});
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 3; }));
    EXPECT_EQ(recorder.reports.back().name, "Keyboard");
    EXPECT_EQ(recorder.reports.back().rssi, -79);
    EXPECT_FALSE(recorder.reports.back().data);
    EXPECT_EQ(recorder.reports.back().paired, false);

    central->stopScan();
    EXPECT_FALSE(central->isScanning());
    // Waits until BlueZ has been told to stop before the next advertisement, so the check below
    // concerns a scan that has really ended.
    ASSERT_TRUE(waitFor(
        [&] { return bus.callCount(bluezService, adapterPath, QStringLiteral("StopDiscovery")) == 1; }));
    advertise(phone, -60);
    holdFor(300);
    EXPECT_EQ(recorder.reports.size(), 3u) << "no reports while not scanning";

    // Powering the adapter off ends the scan.
    central->scan();
    // The call count runs on from the first scan, so the second start makes it 2.
    ASSERT_TRUE(waitFor(
        [&] { return bus.callCount(bluezService, adapterPath, QStringLiteral("StartDiscovery")) == 2; }));
    setPowered(false);
    // Nobody calls stopScan here: isScanning has to turn false by itself when the power goes.
    ASSERT_TRUE(waitFor([&] { return !central->isScanning(); }));
}

TEST_F(BluezCentralTest, MalformedSignalsChangeNothingAndBreakNothing) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    central->scan();
    advertise(phonePath, -55);
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 1; }));

    bluez(QStringLiteral("SendMalformed"), {phonePath});
    // A well-formed advertisement sent after the malformed signals. Its arrival shows the central
    // still listens.
    advertise(phonePath, -57);
    // Waits for two or more, not exactly two, so a report wrongly made from a malformed signal
    // ends the wait and is then caught by the exact count below.
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() >= 2; }));
    holdFor(300);
    ASSERT_EQ(recorder.reports.size(), 2u) << "a property of the wrong type is no advertisement";
    EXPECT_EQ(recorder.reports.back().rssi, -57);
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);
    EXPECT_EQ(central->state(), CentralState::poweredOn);
}

TEST_F(BluezCentralTest, LookAlikeSignalsFromAnotherSenderAreIgnored) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    central->scan();
    advertise(phonePath, -55);
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 1; }));

    // The test's own connection is neither BlueZ nor the bus, broadcast or sent to the central alone
    // (which no match rule filters).
    for (const QString& to : {QString(), objectsName}) {
        // With an empty destination this is a broadcast; with the central's unique name it is
        // delivered to that connection directly. Both must be rejected by their sender.
        QDBusMessage rssi = QDBusMessage::createTargetedSignal(
            to, phonePath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // Its -30 differs from the -55 already reported, and if it were believed it would add a
        // second report.
        rssi << QStringLiteral("org.bluez.Device1")
             << QVariantMap{{QStringLiteral("RSSI"), QVariant::fromValue(short(-30))}} << QStringList{};
        // NameOwnerChanged carries the name, the old owner and the new one. An empty new owner
        // says that BlueZ left the bus, which would take the state to noService if believed.
        QDBusMessage gone = QDBusMessage::createTargetedSignal(to, QStringLiteral("/org/freedesktop/DBus"),
                                                               QStringLiteral("org.freedesktop.DBus"),
                                                               QStringLiteral("NameOwnerChanged"));
        gone << bluezService << QStringLiteral(":1.1") << QString();
        ASSERT_TRUE(bus.control().send(rssi));
        ASSERT_TRUE(bus.control().send(gone));
    }
    // Nothing is expected to happen, so there is no event to wait for; the time given has to be
    // enough for a wrongly accepted signal to show.
    holdFor(500);
    EXPECT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(central->state(), CentralState::poweredOn);

    // The real ones still count.
    advertise(phonePath, -57);
    // Exactly two reports in total: the first real one and this one, with none from the forged
    // signals between them.
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 2; }));
    EXPECT_EQ(recorder.reports.back().rssi, -57);
}

TEST_F(BluezCentralTest, AnRssiOfAnotherTypeIsNoReadingThoughTheRestIsTaken) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    central->scan();
    advertise(phonePath, -55);
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 1; }));

    // BlueZ sends int16. Each wrong-typed RSSI is followed by a well-typed one, which must be the only
    // report: the cached RSSI must not go out as a fresh reading.
    const std::pair<QVariant, const char*> wrong[] = {
        {QVariant(QStringLiteral("-40")), "string"},
        {QVariant(int(-40)), "int32"},
        {QVariant::fromValue(ushort(40)), "uint16"},
        {QVariant(-40.0), "double"},
    };
    // Lowered before each use, giving -61, -62, -63 and -64. As each round has its own value, the
    // wait cannot be satisfied by the report of the round before.
    int marker = -60;
    for (const auto& [rssi, type] : wrong) {
        const std::size_t before = recorder.reports.size();
        advertiseRssiAs(phonePath, rssi, QByteArray("\x10\x07", 2));
        advertiseRssiAs(phonePath, QVariant::fromValue(short(--marker)), QByteArray("\x10\x05", 2));
        // Signals arrive in order: once the well-typed one is in, the other was handled.
        ASSERT_TRUE(waitFor([&] { return recorder.reports.back().rssi == marker; })) << type;
        // Two advertisements went out and one report came in. A cached RSSI sent along with the
        // wrong-typed one would make it two.
        EXPECT_EQ(recorder.reports.size(), before + 1) << type;
    }

    // The manufacturer data that came with a wrong-typed RSSI was still taken.
    advertiseRssiAs(phonePath, QVariant(int(-40)), QByteArray("\x10\x09", 2));
    // Changes the RSSI alone, so this report's manufacturer data can only be what the central kept
    // from the signal before: 10 09, not the 10 05 of the last marker.
    bus.setProperty(bluezService, phonePath, QStringLiteral("org.bluez.Device1"), QStringLiteral("RSSI"),
                    QVariant::fromValue(short(-61)));
    ASSERT_TRUE(waitFor([&] { return recorder.reports.back().rssi == -61; }));
    EXPECT_EQ(recorder.reports.back().data, (Bytes{0x4C, 0x00, 0x10, 0x09}));
}

TEST_F(BluezCentralTest, OnlyAChangeThatBringsAnRssiIsAReading) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    central->scan();
    advertise(phonePath, -50);
    ASSERT_TRUE(waitFor([&] { return recorder.reports.size() == 1; }));

    // Without a discovery filter bluetoothd sends a new RSSI only when it moved by 8 dB or more, while an
    // Apple device's manufacturer data changes all the time: those changes must not count at -50 dBm.
    for (char i = 0; i < 5; ++i)
        ASSERT_EQ(bluez(QStringLiteral("ChangeData"), {phonePath, QVariant::fromValue(ushort(0x004C)),
                                                       QByteArray("\x10", 1) + QByteArray(1, i)})
                      .type(),
                  QDBusMessage::ReplyMessage);
    // A name of 1,000 characters, two bytes each, from someone in radio range: kept to what a Bluetooth
    // name can hold, without splitting a character.
    const QString longName(1000, QChar(0xE9));
    bus.setProperty(bluezService, phonePath, QStringLiteral("org.bluez.Device1"), QStringLiteral("Name"),
                    longName);
    // Brings the third kind of change, one with an RSSI. The report it causes also carries the
    // name, which is how the shortened name gets to the recorder.
    advertise(phonePath, -52, 0x004C, QByteArray("\x10\x06", 2));
    ASSERT_TRUE(waitFor([&] { return recorder.reports.back().rssi == -52; }));
    holdFor(300);
    // The two are the readings at -50 and -52. The five data changes and the name change between
    // them added none.
    EXPECT_EQ(recorder.reports.size(), 2u) << "changes without an RSSI are no advertisements heard";
    const std::string name = recorder.reports.back().name.value_or("");
    // The character U+00E9 takes two bytes in UTF-8, so the full name is 2,000 bytes and 248 bytes
    // hold exactly 124 characters.
    EXPECT_EQ(name.size(), 248u);
    EXPECT_TRUE(name == longName.left(124).toStdString()) << "the name's first whole characters";
    EXPECT_TRUE(phone->name() == name);
}

TEST_F(BluezCentralTest, ConnectAndCancelFollowTheLink) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->identifier(), phoneId);
    EXPECT_EQ(phone->name(), "Work iPhone");
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);

    central->connect(phone);
    // The state changes within the call, before BlueZ has answered. The same goes for
    // disconnecting below.
    EXPECT_EQ(phone->state(), PeripheralState::connecting);
    ASSERT_TRUE(waitFor([&] { return recorder.has("connected"); }));
    EXPECT_EQ(phone->state(), PeripheralState::connected);

    central->cancelConnection(phone);
    EXPECT_EQ(phone->state(), PeripheralState::disconnecting);
    ASSERT_TRUE(waitFor([&] { return recorder.has("disconnected"); }));
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);
    holdFor(300);
    // Compares the complete list, so a second report of the same end, say one for the method's
    // reply and one for the property change, would fail here.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_EQ(bus.callCount(bluezService, phonePath, QStringLiteral("Disconnect")), 1);
}

TEST_F(BluezCentralTest, FailedAttemptsAndDroppedLinksAreReported) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);

    // Must be set before connect, as it applies to the next attempt. The later attempt in this
    // test succeeds without any reset.
    bluez(QStringLiteral("FailNextConnect"), {phonePath, QStringLiteral("le-connection-abort-by-local")});
    central->connect(phone);
    ASSERT_TRUE(waitFor([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events.front(), "failed: le-connection-abort-by-local") << "BlueZ's own words";
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);

    ASSERT_TRUE(connected(phone));
    bluez(QStringLiteral("DropLink"), {phonePath});
    // The bare event is expected: a link that drops is reported without an error, just like one
    // that was cancelled.
    ASSERT_TRUE(waitFor([&] { return recorder.has("disconnected"); }));
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);

    // A link that drops is connected again on request.
    recorder.events.clear();
    ASSERT_TRUE(connected(phone));
}

TEST_F(BluezCentralTest, BluetoothdRestartEndsLinksQuietlyAndKeepsThePeripheral) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    ASSERT_TRUE(connected(phone));

    ASSERT_TRUE(bus.stop(bluezService));
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::noService; }));
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);
    EXPECT_FALSE(central->isScanning());
    // With no service the attempt is not kept for later either: the state stays disconnected
    // instead of connecting.
    central->connect(phone);
    EXPECT_EQ(phone->state(), PeripheralState::disconnected) << "no attempt without Bluetooth";

    ASSERT_TRUE(startBluez());
    addAdapter();
    addPhone();
    ASSERT_TRUE(waitFor([&] { return central->state() == CentralState::poweredOn; }));
    // The address gives the identifier, so the phone added to the new daemon has the same one as
    // before and leads to the peripheral the test still holds.
    auto again = central->retrievePeripherals({phoneId});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front(), phone) << "the same peripheral across restarts";
    // Removes the "connected" of the link before the restart, which would otherwise end the wait
    // in connected() at once.
    recorder.events.clear();
    ASSERT_TRUE(connected(phone));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"connected"}))
        << "no disconnection report for the restart";
}

TEST_F(BluezCentralTest, ADeviceBlueZForgotIsConnectedWhenItReturns) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    bus.call(bluezService, adapterPath, QStringLiteral("org.bluez.Adapter1"), QStringLiteral("RemoveDevice"),
             {QVariant::fromValue(QDBusObjectPath(phonePath))});
    holdFor(300);
    // BlueZ has dropped the device, but the test still holds a reference, and that keeps the
    // central's entry.
    ASSERT_EQ(central->retrievePeripherals({phoneId}).size(), 1u) << "still known to the central";

    central->connect(phone);
    EXPECT_EQ(phone->state(), PeripheralState::connecting);
    // No second connect call follows: the device's return alone must set the waiting attempt
    // going.
    addPhone();
    ASSERT_TRUE(waitFor([&] { return recorder.has("connected"); }));
    EXPECT_EQ(phone->state(), PeripheralState::connected);

    // Cancelling an attempt that waits for the device reports the end of it.
    bus.call(bluezService, adapterPath, QStringLiteral("org.bluez.Adapter1"), QStringLiteral("RemoveDevice"),
             {QVariant::fromValue(QDBusObjectPath(phonePath))});
    // Removing a connected device ends its link, and that has to be reported before the list is
    // cleared for the next step.
    ASSERT_TRUE(waitFor([&] { return recorder.has("disconnected"); }));
    recorder.events.clear();
    central->connect(phone);
    central->cancelConnection(phone);
    // There was never a link this time, yet the caller gets the same event, so it can rely on
    // hearing the end of any attempt it cancels.
    ASSERT_TRUE(waitFor([&] { return recorder.has("disconnected"); }));
    EXPECT_EQ(phone->state(), PeripheralState::disconnected);
}

TEST_F(BluezCentralTest, ForgottenAddressesAreDroppedUnlessStillInUse) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    std::vector<Uuid> connectedIds;
    // The recorder's events do not say which peripheral connected, so the hook notes the
    // identifiers in order.
    recorder.onConnect = [&](const PeripheralRef& p) { connectedIds.push_back(p->identifier()); };
    const std::string watchAddress = "AA:BB:CC:DD:EE:02";
    const Uuid watchId = *bluez::peripheralIdentifier(watchAddress);
    const QString watchPath = addDevice(watchAddress, QStringLiteral("Watch"));
    ASSERT_TRUE(waitFor([&] { return central->retrievePeripherals({watchId}).size() == 1; }));
    PeripheralRef watch = central->retrievePeripherals({watchId}).front();

    // Phones nearby rotate their private addresses; BlueZ adds and later removes each one.
    auto rotating = [](int i) {
        char address[18];
        // Spreads the number over the last two bytes: 0 gives 10:00:00:00:00:00 and 299 gives
        // 10:00:00:00:01:2B. The result is 17 characters, and the buffer's 18th byte holds the
        // terminating zero.
        std::snprintf(address, sizeof address, "10:00:00:00:%02X:%02X", i / 256, i % 256);
        return std::string(address);
    };
    // More than 256, so both of the bytes that rotating() fills are used and the addresses stay
    // distinct.
    constexpr int addresses = 300;
    std::vector<QString> paths;
    for (int i = 0; i < addresses; ++i)
        paths.push_back(addDevice(rotating(i), QString()));
    // The two extra are the phone and the watch.
    ASSERT_TRUE(waitFor([&] { return central->peripheralCount() == addresses + 2; }));
    for (const QString& path : paths)
        removeDevice(path);
    // BlueZ forgets the phone and the watch too, which are still in use.
    removeDevice(phonePath);
    removeDevice(watchPath);
    // The 300 that nobody holds go, while the two the test has references to stay, although BlueZ
    // removed those as well.
    ASSERT_TRUE(waitFor([&] { return central->peripheralCount() == 2; })) << central->peripheralCount();
    EXPECT_TRUE(central->retrievePeripherals({*bluez::peripheralIdentifier(rotating(0))}).empty());

    // An attempt nobody else holds keeps its peripheral until the device is heard again.
    central->connect(watch);
    EXPECT_EQ(watch->state(), PeripheralState::connecting);
    // Gives up the test's reference, leaving the pending attempt as the reason for the central to
    // keep the watch.
    watch.reset();

    addPhone();
    auto again = central->retrievePeripherals({phoneId});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front(), phone) << "the same peripheral while it is held";
    ASSERT_TRUE(connected(phone));
    // Puts the watch back under the same address. The central must recognise it and finish the
    // attempt started before the reset.
    addDevice(watchAddress, QStringLiteral("Watch"));
    ASSERT_TRUE(waitFor([&] { return connectedIds.size() == 2; }));
    // The phone comes first because its connection was awaited before the watch was added again.
    EXPECT_EQ(connectedIds, (std::vector<Uuid>{phoneId, watchId}));
    EXPECT_EQ(central->peripheralCount(), 2u);
}

TEST_F(BluezCentralTest, ModelNumberIsReadFromDeviceInformation) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    // Added before connecting, so the service is there to be resolved once the link is up.
    bluez(QStringLiteral("AddModelService"), {phonePath, QStringLiteral("iPhone15,2")});
    // Asked at once on connection, as the engine does, before BlueZ has resolved the services.
    recorder.onConnect = [](const PeripheralRef& p) { p->discoverServices({"180A"}); };

    ASSERT_TRUE(connected(phone));
    ASSERT_TRUE(waitFor([&] { return recorder.has("services"); }));
    auto services = phone->services();
    ASSERT_TRUE(services && services->size() == 1);
    // The request used the short form "180A". Both sides are compared through gattUuid, so the
    // form in which BlueZ writes the UUID does not matter here.
    EXPECT_EQ(services->front().uuid, gattUuid("180A"));

    phone->discoverCharacteristics({"2A24"}, services->front());
    ASSERT_TRUE(waitFor([&] { return recorder.has("characteristics"); }));
    // Two separate conditions: a service was reported at all, and its characteristics were looked
    // up. An unset list differs from an empty one.
    ASSERT_TRUE(recorder.lastService && recorder.lastService->characteristics);
    ASSERT_EQ(recorder.lastService->characteristics->size(), 1u);
    // A copy, because it is used once more after the disconnection, when the phone no longer
    // offers its services.
    const GattCharacteristic model = recorder.lastService->characteristics->front();
    EXPECT_EQ(model.uuid, gattUuid("2A24"));

    phone->readValue(model);
    ASSERT_TRUE(waitFor([&] { return recorder.has("value iPhone15,2"); }));

    // Once the link is gone, a read answers with an error.
    central->cancelConnection(phone);
    ASSERT_TRUE(waitFor([&] { return recorder.has("disconnected"); }));
    // The services belong to the link: once it ends they are unset, and the next connection has to
    // discover them again.
    EXPECT_FALSE(phone->services());
    // Reading with a characteristic from the ended link must still produce a callback, so a caller
    // waiting for the value is not left hanging.
    phone->readValue(model);
    ASSERT_TRUE(waitFor([&] { return recorder.has("value: The device is not connected."); }));
}

TEST_F(BluezCentralTest, LinkRssiComesFromTheReaderAndItsFailureIsLoggedOnce) {
    PeripheralRef phone = readyWithPhone();
    ASSERT_TRUE(phone);
    ASSERT_TRUE(connected(phone));

    phone->readRSSI();
    ASSERT_TRUE(waitFor([&] { return recorder.has("rssi -61"); }));
    // The index 0 comes from the adapter's name hci0, and the address is passed in its usual colon
    // form, not as an object path.
    EXPECT_EQ(rssi->asked, (std::vector<std::string>{"0 " + phoneAddress}));

    // No value and a reason: this is how a reader reports failure. The reason is passed on
    // unchanged to the delegate.
    rssi->answer = RssiResult{std::nullopt, "cannot open hci0: Address family not supported by protocol"};
    phone->readRSSI();
    phone->readRSSI();
    ASSERT_TRUE(waitFor([&] {
        return recorder.count("rssi: cannot open hci0: Address family not supported by protocol") == 2;
    }));
    // Both reads were answered with the error, but the log holds a single line, so a failure that
    // repeats with every poll does not fill it.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Link RSSI unavailable: cannot open hci0: Address family not supported by protocol"}));
}

// Uses the real reader, with no link to the given address. It must still call back, with no value
// and a non-empty reason, whatever the machine running the test offers; hence the wording itself
// is not checked.
TEST(HciRssiReaderTest, WithoutAControllerLinkAnswersWithAReason) {
    bluez::HciRssiReader reader(2000);
    std::optional<RssiResult> result;
    reader.read(0, "AA:BB:CC:DD:EE:01", [&](const RssiResult& r) { result = r; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(result->dbm);
    EXPECT_FALSE(result->error.empty());
}

} // namespace
} // namespace varnel::test
