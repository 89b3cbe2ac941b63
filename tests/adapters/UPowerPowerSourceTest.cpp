// The power source over python-dbusmock's UPower and power-profiles-daemon on a private bus.
#include <memory>

#include <gtest/gtest.h>

#include "linux/UPowerPowerSource.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using linux_platform::UPowerPowerSource;

const QString upower = QStringLiteral("org.freedesktop.UPower");
const QString profiles = QStringLiteral("net.hadess.PowerProfiles");

// A test starts the mocked services it wants first and then calls started(), so that their values
// are there for the first read. Later changes go through the setters and arrive over the bus,
// which is why tests wait for them.
class UPowerPowerSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "no private dbus-daemon"; }

    bool started() {
        power = std::make_unique<UPowerPowerSource>(bus.bus());
        // Subscribed before the start, so that a notice sent during the first read would be
        // counted too.
        power->subscribe([this] { ++changes; });
        bool ready = false;
        power->start([&] { ready = true; });
        return waitFor([&] { return ready; });
    }
    void setOnBattery(bool on) {
        bus.setProperty(upower, QStringLiteral("/org/freedesktop/UPower"), upower,
                        QStringLiteral("OnBattery"), on);
    }
    void setProfile(const QString& profile) {
        bus.setProperty(profiles, QStringLiteral("/net/hadess/PowerProfiles"), profiles,
                        QStringLiteral("ActiveProfile"), profile);
    }

    // Declared before the source, so that the bus outlives it.
    MockBus bus;
    std::unique_ptr<UPowerPowerSource> power;
    int changes = 0;
};

TEST_F(UPowerPowerSourceTest, MissingServicesReadAsMainsPowerAndNoSaving) {
    ASSERT_TRUE(started());
    EXPECT_FALSE(power->onBattery());
    EXPECT_FALSE(power->systemPowerSaving());
    // Finding no services is the starting state, not a change, so nothing is announced.
    EXPECT_EQ(changes, 0);
}

TEST_F(UPowerPowerSourceTest, FollowsTheBatteryAndThePowerSaverProfile) {
    ASSERT_TRUE(bus.start(upower, QStringLiteral("upower"), QStringLiteral(R"({"OnBattery": true})")));
    ASSERT_TRUE(bus.start(profiles, QStringLiteral("power_profiles_daemon")));
    ASSERT_TRUE(started());
    EXPECT_TRUE(power->onBattery());
    EXPECT_FALSE(power->systemPowerSaving());

    setOnBattery(false);
    ASSERT_TRUE(waitFor([&] { return !power->onBattery(); }));
    EXPECT_EQ(changes, 0) << "the battery is polled, only power saving is announced";

    setProfile(QStringLiteral("power-saver"));
    ASSERT_TRUE(waitFor([&] { return power->systemPowerSaving(); }));
    EXPECT_EQ(changes, 1);
    setProfile(QStringLiteral("performance"));
    ASSERT_TRUE(waitFor([&] { return !power->systemPowerSaving(); }));
    // Neither performance nor balanced saves power, so this step must stay silent. There is no
    // event to wait for, hence the fixed hold. The count of 2 is one for entering power-saver and
    // one for leaving it.
    setProfile(QStringLiteral("balanced"));
    holdFor(300);
    EXPECT_EQ(changes, 2) << "one notice per change of power saving, none for other profile changes";
}

TEST_F(UPowerPowerSourceTest, PowerSavingEndsWhenTheDaemonGoesAndReturnsWithIt) {
    ASSERT_TRUE(bus.start(profiles, QStringLiteral("power_profiles_daemon"),
                          QStringLiteral(R"({"ActiveProfile": "power-saver"})")));
    ASSERT_TRUE(started());
    EXPECT_TRUE(power->systemPowerSaving());

    ASSERT_TRUE(bus.stop(profiles));
    ASSERT_TRUE(waitFor([&] { return !power->systemPowerSaving(); }));
    // This one notice is for the daemon's leaving. The power saving already found at the start was
    // not announced, or the count would be 2.
    EXPECT_EQ(changes, 1);

    // The same source picks up the returned daemon by itself, without a second start.
    ASSERT_TRUE(bus.start(profiles, QStringLiteral("power_profiles_daemon"),
                          QStringLiteral(R"({"ActiveProfile": "power-saver"})")));
    ASSERT_TRUE(waitFor([&] { return power->systemPowerSaving(); }));
    EXPECT_EQ(changes, 2);
}

TEST_F(UPowerPowerSourceTest, AValueOfAnotherTypeCountsAsUnknown) {
    ASSERT_TRUE(bus.start(upower, QStringLiteral("upower"), QStringLiteral(R"({"OnBattery": true})")));
    ASSERT_TRUE(started());
    // Must be true first: false is also the value without any reading, so the wait below would
    // otherwise prove nothing.
    ASSERT_TRUE(power->onBattery());
    // A string where a boolean belongs. It must drop the earlier true and read as mains power, the
    // same as when UPower is missing.
    bus.setProperty(upower, QStringLiteral("/org/freedesktop/UPower"), upower, QStringLiteral("OnBattery"),
                    QStringLiteral("yes"));
    ASSERT_TRUE(waitFor([&] { return !power->onBattery(); }));
}

} // namespace
} // namespace varnel::test
