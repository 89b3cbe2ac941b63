// The network source over python-dbusmock's NetworkManager on a private bus: the primary connection's
// name, followed as it changes, and no network manager at all.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include "linux/NetworkManagerSource.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using linux_platform::NetworkManagerSource;

const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
const QString nmPath = QStringLiteral("/org/freedesktop/NetworkManager");

class NetworkManagerSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "no private dbus-daemon"; }

    void make() {
        source = std::make_unique<NetworkManagerSource>(bus.bus());
        source->subscribe([this] { seen.push_back(source->primary()); });
    }
    // A Wi-Fi profile for the network `ssid` (its name, as NetworkManager names a Wi-Fi profile), active on
    // the one Wi-Fi device; its active connection's path. `object` names the mock's objects.
    QString activate(const QString& object, const QString& ssid) {
        auto made = [&](const char* method, const QVariantList& arguments) {
            return bus.mock(nm, nmPath, QString::fromLatin1(method), arguments)
                .arguments()
                .value(0)
                .toString();
        };
        if (device.isEmpty())
            device = made("AddWiFiDevice", {QStringLiteral("wlan0"), QStringLiteral("wlan0"), 100});
        const QString ap =
            made("AddAccessPoint", {device, object, ssid, QStringLiteral("00:11:22:33:44:55"), 3u, 2412u,
                                    54000u, QVariant::fromValue(uchar(80)), 0x100u});
        const QString profile = made("AddWiFiConnection", {device, object, ssid, QStringLiteral("wpa-psk")});
        return made("AddActiveConnection", {QStringList{device}, profile, ap, object, 2u});
    }
    void setPrimary(const QString& path) {
        bus.mock(nm, nmPath, QStringLiteral("SetProperty"),
                 {nmPath, nm, QStringLiteral("PrimaryConnection"),
                  QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(path))))});
    }

    MockBus bus;
    std::unique_ptr<NetworkManagerSource> source;
    QString device;
    // The primary connection at each change.
    std::vector<std::optional<std::string>> seen;
};

TEST_F(NetworkManagerSourceTest, WithoutNetworkManagerThereIsNoNetworkToFollow) {
    make();
    holdFor(300);
    EXPECT_FALSE(source->available());
    EXPECT_EQ(source->primary(), std::nullopt);
}

TEST_F(NetworkManagerSourceTest, FollowsThePrimaryConnectionAndItsName) {
    ASSERT_TRUE(bus.start(nm, QStringLiteral("networkmanager")));
    // The template leaves the property out; NetworkManager itself has it, "/" while on no network.
    bus.mock(nm, nmPath, QStringLiteral("AddProperty"),
             {nm, QStringLiteral("PrimaryConnection"),
              QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))))});
    make();
    ASSERT_TRUE(waitFor([&] { return source->available(); }));
    EXPECT_EQ(source->primary(), std::nullopt);

    const QString office = activate(QStringLiteral("office"), QStringLiteral("Office Wi-Fi"));
    setPrimary(office);
    ASSERT_TRUE(waitFor([&] { return source->primary() == "Office Wi-Fi"; }));

    const QString home = activate(QStringLiteral("home"), QStringLiteral("Home"));
    setPrimary(home);
    ASSERT_TRUE(waitFor([&] { return source->primary() == "Home"; }));

    setPrimary(QStringLiteral("/"));
    ASSERT_TRUE(waitFor([&] { return !source->primary(); }));
    EXPECT_TRUE(source->available());

    setPrimary(home);
    ASSERT_TRUE(waitFor([&] { return source->primary() == "Home"; }));
    // From one network to the next without passing through none on the way.
    using Seen = std::vector<std::optional<std::string>>;
    EXPECT_EQ(seen, (Seen{std::nullopt, "Office Wi-Fi", "Home", std::nullopt, "Home"}));
    // NetworkManager going away leaves no network and no network manager.
    ASSERT_TRUE(bus.stop(nm));
    EXPECT_TRUE(waitFor([&] { return !source->available() && !source->primary(); }));
}

} // namespace
} // namespace varnel::test
