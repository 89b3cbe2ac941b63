// The desktop's appearance through a stand-in settings portal: the first read, however the portal wraps its
// answer, and the changes it announces.
#include <memory>

#include <gtest/gtest.h>

#include "linux/PortalAppearance.h"
#include "support/MockBus.h"

namespace varnel::test {
namespace {

using linux_platform::PortalAppearance;

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
// An interface of the tests' own, on the same object as the settings: through it a test changes
// what Read will answer.
const QString control = QStringLiteral("test.Control");

class PortalAppearanceTest : public ::testing::Test {
  protected:
    // The portal's Read answers the stored value, a Python expression; Set stores one and, when asked,
    // announces it as a change of a setting in the namespace given.
    void startPortal() {
        ASSERT_TRUE(bus.startObject(portal, portalPath, settings));
        // The mock runs this text as Python for each call, with the call's arguments in args and
        // the reply taken from ret. Asking for another namespace or key gets an error, so a source
        // that reads the wrong setting finds no value. The stored text is evaluated at each Read,
        // which lets a case choose the D-Bus type as well as the number.
        const QString read =
            QStringLiteral("if args[0] != 'org.freedesktop.appearance' or args[1] != 'color-scheme':\n"
                           "    raise dbus.exceptions.DBusException('no such setting', "
                           "name='org.freedesktop.portal.Error.NotFound')\n"
                           "ret = eval(self.value)");
        // The value is stored before the signal goes out, so a Read made in answer to
        // SettingChanged already finds the new one.
        const QString set = QStringLiteral("self.value = args[0]\n"
                                           "if args[1]:\n"
                                           "    self.EmitSignal('%1', 'SettingChanged', 'ssv', [args[2], "
                                           "'color-scheme', eval(args[0])])")
                                .arg(settings);
        for (const auto& [interface, method, in, out, code] :
             {std::tuple{settings, QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"), read},
              std::tuple{control, QStringLiteral("Set"), QStringLiteral("sbs"), QString(), set}})
            ASSERT_EQ(
                bus.mock(portal, portalPath, QStringLiteral("AddMethod"), {interface, method, in, out, code})
                    .type(),
                QDBusMessage::ReplyMessage);
    }
    // Without `announce` the value changes silently and shows up only in a later Read. Read has
    // nothing to evaluate until this has run once, so call it between startPortal and
    // makeAppearance.
    void setScheme(const QString& value, bool announce = false,
                   const QString& space = QStringLiteral("org.freedesktop.appearance")) {
        ASSERT_EQ(
            bus.call(portal, portalPath, control, QStringLiteral("Set"), {value, announce, space}).type(),
            QDBusMessage::ReplyMessage);
    }
    // Waits until the first read has come to an end, with a value or without one, so that a test
    // never mistakes "not asked yet" for "no preference".
    void makeAppearance() {
        appearance = std::make_unique<PortalAppearance>(bus.bus(), [this] { ++changes; });
        ASSERT_TRUE(waitFor([&] { return appearance->settled(); }));
    }

    MockBus bus;
    std::unique_ptr<PortalAppearance> appearance;
    int changes = 0;
};

TEST_F(PortalAppearanceTest, TheFirstReadInEveryWrapping) {
    ASSERT_TRUE(bus.ok());
    startPortal();
    struct Case {
        QString value; // in Read's variant
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {QStringLiteral("dbus.UInt32(1)"), true}, // as the portal documents it
        // In a further variant, as older portals answer.
        {QStringLiteral("dbus.UInt32(2, variant_level=2)"), false},
        {QStringLiteral("dbus.UInt32(0)"), std::nullopt},   // no preference
        {QStringLiteral("dbus.UInt32(7)"), std::nullopt},   // a value we do not know
        {QStringLiteral("dbus.String('1')"), std::nullopt}, // a value of another type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        setScheme(c.value);
        // A new object for each case, because it is the first read that is under test, not a
        // change that follows it.
        makeAppearance();
        EXPECT_EQ(appearance->prefersDark(), c.dark);
    }
}

TEST_F(PortalAppearanceTest, FollowsTheSettingAndForgetsItWhenThePortalLeaves) {
    ASSERT_TRUE(bus.ok());
    startPortal();
    setScheme(QStringLiteral("dbus.UInt32(2)"));
    makeAppearance();
    ASSERT_EQ(appearance->prefersDark(), false);
    EXPECT_EQ(changes, 1);

    setScheme(QStringLiteral("dbus.UInt32(1)"), true, QStringLiteral("org.gnome.desktop.interface"));
    holdFor(300);
    EXPECT_EQ(appearance->prefersDark(), false) << "another setting of the same name";
    setScheme(QStringLiteral("dbus.UInt32(1)"), true);
    ASSERT_TRUE(waitFor([&] { return appearance->prefersDark() == true; }));
    EXPECT_EQ(changes, 2);

    ASSERT_TRUE(bus.stop(portal));
    ASSERT_TRUE(waitFor([&] { return !appearance->prefersDark(); }));
    EXPECT_EQ(changes, 3);
}

TEST_F(PortalAppearanceTest, WithoutAPortalThereIsNoPreference) {
    ASSERT_TRUE(bus.ok());
    makeAppearance();
    EXPECT_FALSE(appearance->prefersDark());
    // The preference was empty before the failed read and is empty after it, so no change is
    // reported.
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace varnel::test
