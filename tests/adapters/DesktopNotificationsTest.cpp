// Desktop notifications over python-dbusmock's notification daemon on a private bus: the standing
// notification is shown in place of the last one and withdrawn, however fast the wishes come.
#include <string>
#include <vector>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <gtest/gtest.h>

#include "services/linux/DesktopNotifications.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using linux_platform::DesktopNotifications;

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

class DesktopNotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << "no private dbus-daemon"; }

    std::vector<QVariantList> calls(const char* method) {
        return bus.calls(service, path, QString::fromLatin1(method)).value_or(std::vector<QVariantList>{});
    }
    // What the server was asked, in a few words per call: "notify TITLE replacing N" or "close N".
    std::vector<std::string> asked() {
        std::vector<std::string> out;
        for (const QVariantList& args : calls("Notify"))
            out.push_back("notify " + args.value(3).toString().toStdString() + " replacing " +
                          std::to_string(args.value(1).toUInt()));
        for (const QVariantList& args : calls("CloseNotification"))
            out.push_back("close " + std::to_string(args.value(0).toUInt()));
        return out;
    }
    bool askedFor(std::size_t count) {
        return waitFor([&] { return asked().size() >= count; });
    }

    MockBus bus;
    DesktopNotifications notifications{bus.bus()};
};

TEST_F(DesktopNotificationsTest, TheStandingNotificationIsReplacedInPlaceAndWithdrawn) {
    ASSERT_TRUE(bus.start(service, QStringLiteral("notification_daemon")));
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    const QVariantList first = calls("Notify").front();
    EXPECT_EQ(first.value(0).toString(), QStringLiteral("Varnel"));
    EXPECT_EQ(first.value(4).toString(), QStringLiteral("Work iPhone is away"));
    EXPECT_TRUE(first.value(5).toStringList().isEmpty()) << "no actions: nothing on it can stop the lock";
    EXPECT_EQ(qdbus_cast<QVariantMap>(first.value(6)).value(QStringLiteral("urgency")).toInt(), 1);

    settle(); // the server's answer names it
    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal);
    ASSERT_TRUE(askedFor(2));
    notifications.withdraw();
    ASSERT_TRUE(askedFor(3));
    notifications.withdraw(); // nothing left to take back
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    ASSERT_TRUE(askedFor(4));
    settle();
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 5 s replacing 0",
                                                 "notify Locking in 4 s replacing 1",
                                                 "notify Locking in 5 s replacing 0", "close 1"}));
}

// The server names a notification only in its answer: wishes made before it comes wait, and only the last
// is carried out, so no notification is left behind on screen.
TEST_F(DesktopNotificationsTest, WishesMadeBeforeTheServerAnswersAreCarriedOutInTurn) {
    ASSERT_TRUE(bus.start(service, QStringLiteral("notification_daemon")));
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal);
    ASSERT_TRUE(askedFor(2));
    settle(); // answered: the next wish goes out at once, those after it wait for its answer
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    notifications.replace("Locking in 3 s", "Work Watch is away", Urgency::normal);
    notifications.withdraw();
    ASSERT_TRUE(askedFor(4));
    settle();
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 5 s replacing 0",
                                                 "notify Locking in 4 s replacing 1",
                                                 "notify Locking in 5 s replacing 1", "close 1"}));
}

TEST_F(DesktopNotificationsTest, WithoutAServiceNothingIsShownAndNothingWaits) {
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    notifications.withdraw();
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    settle();
    // A service that comes later gets the next wish at once.
    ASSERT_TRUE(bus.start(service, QStringLiteral("notification_daemon")));
    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    settle();
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 4 s replacing 0"}));
}

} // namespace
} // namespace varnel::test
