// Without a bus to talk to (no system bus at all, as in a container), every adapter answers at once that
// its service is not there, instead of leaving the program waiting for replies that never come.
#include <memory>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <gtest/gtest.h>

#include "linux/BluezCentral.h"
#include "linux/HciRssiReader.h"
#include "linux/LogindScreenLock.h"
#include "linux/UPowerPowerSource.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

const std::string noBus = "unix:path=/nonexistent/varnel-no-bus";

QDBusConnection nowhere() {
    return QDBusConnection::connectToBus(QString::fromStdString(noBus), QStringLiteral("varnel-no-bus"));
}

struct States final : CentralDelegate {
    void centralDidUpdateState(Central& central) override { states.push_back(central.state()); }
    void didDiscover(Central&, const PeripheralRef&, const Advertisement&, int) override {}
    void didConnect(Central&, const PeripheralRef&) override {}
    void didDisconnect(Central&, const PeripheralRef&, const MaybeError&) override {}
    void didFailToConnect(Central&, const PeripheralRef&, const MaybeError&) override {}
    std::vector<CentralState> states;
};

TEST(NoBusTest, EveryAdapterAnswersThatItsServiceIsMissing) {
    const QDBusConnection bus = nowhere();
    ASSERT_FALSE(bus.isConnected());

    linux_platform::LogindScreenLock screen(bus, bus, linux_platform::LogindOptions{});
    linux_platform::UPowerPowerSource power(bus);
    bool screenReady = false, powerReady = false;
    screen.start([&] { screenReady = true; });
    power.start([&] { powerReady = true; });
    States states;
    bluez::BluezCentral central(bus, linux_platform::DirectBus::at(noBus), states,
                                std::make_unique<bluez::HciRssiReader>(), [](std::string_view) {});

    ASSERT_TRUE(waitFor([&] { return screenReady && powerReady && !states.states.empty(); }));
    EXPECT_FALSE(screen.isScreenLocked());
    EXPECT_FALSE(power.onBattery());
    EXPECT_EQ(states.states, std::vector<CentralState>{CentralState::noService});

    // Every way of asking for the lock over a bus answers that it is not there.
    for (const char* way : {"logind", "screen saver", "GNOME screen saver"}) {
        std::optional<LockAnswer::Kind> answer;
        screen.lockNow(way, [&](LockAnswer a) { answer = a.kind; });
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); })) << way;
        EXPECT_EQ(answer, LockAnswer::Kind::missing) << way;
    }
}

} // namespace
} // namespace varnel::test
