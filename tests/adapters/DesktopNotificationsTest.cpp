// Desktop notifications over python-dbusmock notification servers on a private bus: the standing
// notification is shown in place of the last one and withdrawn, however fast the wishes come and however
// late the answers; a notification that is not shown says why.
#include <optional>
#include <string>
#include <vector>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <gtest/gtest.h>

#include "linux/DBusCall.h"
#include "linux/DesktopNotifications.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using linux_platform::callAsync;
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
    // Calls the server on the adapter's own connection and waits for the answer: the server answers in
    // turn, so every call the adapter made before has had its answer too.
    bool answeredInTurn() {
        QObject context; // an answer after the wait goes with it
        bool answered = false;
        callAsync(
            bus.bus(),
            QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation")),
            &context, [&](const QDBusMessage&) { answered = true; });
        return waitFor([&] { return answered; });
    }
    // A server that answers Notify only when told to, by answer().
    bool startHolding() { return bus.start(service, QStringLiteral("notifications.py")); }
    void answer() {
        const QDBusMessage done =
            bus.mock(service, path, QStringLiteral("Answer"), {}, service + QStringLiteral(".Mock"));
        ASSERT_EQ(done.type(), QDBusMessage::ReplyMessage) << done.errorMessage().toStdString();
    }

    MockBus bus;
    DesktopNotifications notifications{bus.bus()};
    Notifier& notifier = notifications; // as the engine sees it
};

TEST_F(DesktopNotificationsTest, TheStandingNotificationIsReplacedInPlaceAndWithdrawn) {
    ASSERT_TRUE(bus.start(service, QStringLiteral("notification_daemon")));
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    const QVariantList first = calls("Notify").front();
    EXPECT_EQ(first.value(0).toString(), QStringLiteral("Varnel"));
    EXPECT_EQ(first.value(2).toString(), QStringLiteral("tolvane.varnel")) << "the program's icon";
    EXPECT_EQ(first.value(4).toString(), QStringLiteral("Work iPhone is away"));
    EXPECT_TRUE(first.value(5).toStringList().isEmpty()) << "no actions: nothing on it can stop the lock";
    const auto hints = qdbus_cast<QVariantMap>(first.value(6));
    EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tolvane.varnel"));

    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal); // once the answer names it
    ASSERT_TRUE(askedFor(2));
    notifications.withdraw();
    ASSERT_TRUE(askedFor(3));
    notifications.withdraw(); // nothing left to take back
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    ASSERT_TRUE(askedFor(4));
    holdFor(300);
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 5 s replacing 0",
                                                 "notify Locking in 4 s replacing 1",
                                                 "notify Locking in 5 s replacing 0", "close 1"}));
}

// The server names a notification only in its answer: wishes made before it comes wait, and only the last
// is carried out, so no notification is left behind on screen. The server here holds its answers until
// the test lets them go.
TEST_F(DesktopNotificationsTest, WishesMadeBeforeTheServerAnswersAreCarriedOutInTurn) {
    ASSERT_TRUE(startHolding());
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    answer(); // the second goes out in place of the first, the next ones wait for its answer
    ASSERT_TRUE(askedFor(2));
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    notifications.replace("Locking in 3 s", "Work Watch is away", Urgency::normal);
    notifications.withdraw();
    EXPECT_EQ(asked().size(), 2u);
    answer();
    ASSERT_TRUE(askedFor(3));
    holdFor(300);
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 5 s replacing 0",
                                                 "notify Locking in 4 s replacing 1", "close 1"}));
}

// A heads-up withdrawn before the server has named it is closed once the name comes, however late.
TEST_F(DesktopNotificationsTest, AHeadsUpAnsweredLateIsStillWithdrawn) {
    ASSERT_TRUE(startHolding());
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    notifications.withdraw();
    answer();
    ASSERT_TRUE(askedFor(2));
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 5 s replacing 0", "close 1"}));
}

// A server that leaves the bus without answering holds nothing back: the next server gets the next wish.
TEST_F(DesktopNotificationsTest, AServerThatLeavesWithoutAnsweringHoldsNothingBack) {
    ASSERT_TRUE(startHolding());
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    ASSERT_TRUE(bus.stop(service));
    ASSERT_TRUE(bus.start(service, QStringLiteral("notification_daemon")));
    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 4 s replacing 0"}));
}

TEST_F(DesktopNotificationsTest, WithoutAServiceNothingIsShownAndNothingWaits) {
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    notifications.withdraw();
    notifications.replace("Locking in 5 s", "Work iPhone is away", Urgency::normal);
    // Errors come in turn: once this one's is in, so is the first wish's, and the last wish has gone out
    // after it, still to no service.
    bool told = false;
    notifier.notify("Your screen is not locked", "", Urgency::critical,
                    [&](const std::string&) { told = true; });
    ASSERT_TRUE(waitFor([&] { return told; }));
    // A service that comes later gets the next wish at once.
    ASSERT_TRUE(bus.start(service, QStringLiteral("notification_daemon")));
    notifications.replace("Locking in 4 s", "Desk iPad is away", Urgency::normal);
    ASSERT_TRUE(askedFor(1));
    holdFor(300);
    EXPECT_EQ(asked(), (std::vector<std::string>{"notify Locking in 4 s replacing 0"}));
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// A notification that is not shown says why, in the bus's or the server's words, cut to 248 bytes and "…"
// for the log line it may end up in; one that is shown says nothing.
TEST_F(DesktopNotificationsTest, ANotificationNotShownSaysWhy) {
    const QString refusing = QStringLiteral(R"({"refuse": true})");
    struct Case {
        const char* server; // the mock's template; none: no service on the bus
        QString parameters;
        std::string body; // what a refusing server answers with
        std::optional<std::string> told;
    } cases[] = {
        {nullptr, {}, "", "The name org.freedesktop.Notifications was not provided by any .service files"},
        {"notification_daemon", QStringLiteral("{}"), "", std::nullopt},
        {"notifications.py", refusing, "Too many notifications", "Too many notifications"},
        {"notifications.py", refusing, std::string(248, 'x'), std::string(248, 'x')},
        {"notifications.py", refusing, std::string(249, 'x'), std::string(248, 'x') + "…"},
        // Two bytes each: the 125th would end past byte 248.
        {"notifications.py", refusing, repeated("é", 200), repeated("é", 124) + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        if (c.server) {
            ASSERT_TRUE(bus.start(service, QString::fromLatin1(c.server), c.parameters));
        }
        std::optional<std::string> told;
        notifier.notify("Your screen is not locked", c.body, Urgency::critical,
                        [&](const std::string& why) { told = why; });
        if (c.told) {
            ASSERT_TRUE(waitFor([&] { return told.has_value(); }));
            EXPECT_EQ(told, c.told);
        } else {
            ASSERT_TRUE(answeredInTurn());
            EXPECT_EQ(told, std::nullopt);
        }
        if (c.server) {
            ASSERT_TRUE(bus.stop(service));
        }
    }
}

} // namespace
} // namespace varnel::test
