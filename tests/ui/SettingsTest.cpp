// The settings window: its model writes every control through to the engine and always shows what the
// engine holds, also after a refused change; the window fits its content and its controls work by click.
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "PanelRig.h"
#include "QuickProbe.h"
#include "ui/SettingsWindow.h"
#include "ui/models/SettingsModel.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// Counts a model's `changed` signals.
struct Redraws {
    // Counting starts at zero when this is built, so signals sent earlier do not count. The
    // connection has no receiver object to end it, and its lambda writes into this counter.
    explicit Redraws(SettingsModel& model)
        : connection_(QObject::connect(&model, &SettingsModel::changed, [this] { ++count_; })) {}
    // Without this, a model that outlives the counter would go on calling a lambda that points at
    // a dead object.
    ~Redraws() { QObject::disconnect(connection_); }
    int count() const { return count_; }

  private:
    // Declared before the connection, so it is already zero when the first signal can arrive.
    int count_ = 0;
    QMetaObject::Connection connection_;
};

// An engine with its bridge, and a settings model on that same bridge. Tests change the engine
// through core() or the form through model, then compare the two sides.
struct SettingsRig {
    explicit SettingsRig(const test::Config& config = {}) : p(config) {}

    Core& core() { return p.core(); }
    sim::SimLogin& login() { return p.rig.sim.login; }

    PanelRig p;
    // Declared after the rig because it is built from the rig's bridge, and so it is also
    // destroyed before that bridge. The version and build number are joined into one text, "2.4.0
    // (57)".
    SettingsModel model{*p.bridge, versionText(QStringLiteral("2.4.0"), QStringLiteral("57"))};
};

// The order matters, as tests choose intervals by position: 2 is "5 seconds", 3 is "10 seconds", 5
// is "20 seconds", and 6 is the last, so 7 is out of range.
const QStringList offeredIntervals = {QStringLiteral("2 seconds"),  QStringLiteral("3 seconds"),
                                      QStringLiteral("5 seconds"),  QStringLiteral("10 seconds"),
                                      QStringLiteral("15 seconds"), QStringLiteral("20 seconds"),
                                      QStringLiteral("30 seconds")};

TEST(SettingsModelTest, TextsOfTheForm) {
    SettingsRig s;
    EXPECT_EQ(s.model.openAtLoginLabel(), QStringLiteral("Start at login"));
    EXPECT_EQ(s.model.lowPowerModeLabel(), QStringLiteral("Low power mode"));
    // These positions are the mode numbers used in the other tests: 0 is Off, 1 is On, 2 is Auto.
    EXPECT_EQ(s.model.lowPowerModes(), QStringList({"Off", "On", "Auto"}));
    EXPECT_EQ(s.model.intervalLabel(), QStringLiteral("Low power checks every"));
    EXPECT_EQ(s.model.intervalChoices(), offeredIntervals);
    EXPECT_EQ(s.model.lockOnBluetoothOffLabel(), QStringLiteral("Lock if Bluetooth turns off"));
    EXPECT_EQ(s.model.warnBeforeLockLabel(), QStringLiteral("Warn before locking"));
    EXPECT_EQ(s.model.versionLabel(), QStringLiteral("Version"));
    EXPECT_EQ(s.model.version(), QStringLiteral("2.4.0 (57)"));
    EXPECT_EQ(s.model.updatesLabel(), QStringLiteral("Updates"));
    EXPECT_EQ(s.model.updatesValue(), QStringLiteral("From your package manager"));
}

// What the model shows: one value per control, as the form draws it.
struct Shown {
    bool openAtLogin;
    int mode;
    // A position in the list of choices, not a number of seconds.
    int interval;
    bool lockOnBluetoothOff;
    // The default lets a case that leaves the warning alone omit this value.
    bool warnBeforeLock = false;
    // Compares all the fields, so a control that also changes a neighbour's value fails its case.
    bool operator==(const Shown&) const = default;
};
// Lets GoogleTest print both sides by field name when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << "{login " << s.openAtLogin << ", mode " << s.mode << ", interval " << s.interval
               << ", bluetooth " << s.lockOnBluetoothOff << ", warn " << s.warnBeforeLock << "}";
}
Shown shown(const SettingsModel& m) {
    return {m.openAtLogin(), m.lowPowerModeIndex(), m.intervalIndex(), m.lockOnBluetoothOff(),
            m.warnBeforeLock()};
}

// Each case gets a fresh engine, uses one control, and is checked three ways: what the form shows,
// what the engine logged and what the engine holds. A refused change must leave the old value on
// both sides, and a choice out of range must change and log nothing.
TEST(SettingsModelTest, EveryControlWritesThroughAndShowsTheEnginesState) {
    struct Case {
        const char* name;
        std::function<void(SettingsRig&)> before; // with the engine running, before the control is used
        std::function<void(SettingsModel&)> use;
        Shown after;
        const char* logged; // the engine's line for the change; none when nothing was changed
    };
    // Defaults: not starting at login, mode Auto, every 5 seconds, locking when Bluetooth goes off, no
    // heads-up.
    const Case cases[] = {
        {"start at login",
         nullptr,
         [](SettingsModel& m) { m.setOpenAtLogin(true); },
         {true, 2, 2, true},
         "Open at login on (keep running)"},
        {"start at login refused",
         [](SettingsRig& s) { s.login().failure = "Access denied"; },
         [](SettingsModel& m) { m.setOpenAtLogin(true); },
         {false, 2, 2, true},
         "Open at login change failed: Access denied"},
        {"stop starting at login refused",
         [](SettingsRig& s) {
             // Starting at login has to succeed before the failure is set. Otherwise there would
             // be nothing on for the refused switch-off to keep.
             s.core().setOpenAtLogin(true);
             s.login().failure = "Access denied";
         },
         [](SettingsModel& m) { m.setOpenAtLogin(false); },
         {true, 2, 2, true},
         "Open at login change failed: Access denied"},
        {"stop starting at login",
         [](SettingsRig& s) { s.core().setOpenAtLogin(true); },
         [](SettingsModel& m) { m.setOpenAtLogin(false); },
         {false, 2, 2, true},
         "Open at login off"},
        {"mode On",
         nullptr,
         [](SettingsModel& m) { m.chooseLowPowerMode(1); },
         {false, 1, 2, true},
         "Low power setting: On"},
        {"mode Off",
         nullptr,
         [](SettingsModel& m) { m.chooseLowPowerMode(0); },
         {false, 0, 2, true},
         "Low power setting: Off"},
        {"no such mode",
         nullptr,
         [](SettingsModel& m) { m.chooseLowPowerMode(3); },
         {false, 2, 2, true},
         nullptr},
        {"interval",
         nullptr,
         [](SettingsModel& m) { m.chooseInterval(5); },
         {false, 2, 5, true},
         "Low power checks every 20s"},
        {"no such interval",
         nullptr,
         [](SettingsModel& m) { m.chooseInterval(7); },
         {false, 2, 2, true},
         nullptr},
        {"Bluetooth off",
         nullptr,
         [](SettingsModel& m) { m.setLockOnBluetoothOff(false); },
         {false, 2, 2, false},
         "Lock if Bluetooth turns off: off"},
        {"warn before locking",
         nullptr,
         [](SettingsModel& m) { m.setWarnBeforeLock(true); },
         {false, 2, 2, true, true},
         "Warn before locking: on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRig s;
        if (c.before) c.before(s);
        // Signals queued by the preparation are delivered now, before the counter exists, so they
        // cannot pass for the control's own redraw.
        runQueued();
        // Drops the lines logged so far, so that the next call returns just those caused by the
        // control.
        s.p.rig.fresh();
        Redraws redraws(s.model);
        c.use(s.model);
        // Read before any queued work runs: the model has to show the outcome as soon as the call
        // returns.
        EXPECT_EQ(shown(s.model), c.after);
        const std::vector<std::string> lines = s.p.rig.fresh();
        if (c.logged) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end())
                << testing::PrintToString(lines);
            // The signal may still be waiting in the event queue. A refused change must send one
            // too, because the clicked switch has to be drawn back to the engine's value.
            runQueued();
            EXPECT_GE(redraws.count(), 1) << "the form is told to redraw";
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{});
        }
        // What the engine keeps is what the form shows.
        EXPECT_EQ(s.login().agentRegistered, c.after.openAtLogin);
        EXPECT_EQ(s.core().settings().lowPowerMode(), allLowPowerModes[std::size_t(c.after.mode)]);
        // Positions in the form and in the engine's list agree here because the stored interval is
        // one of those offered. Choosing 5 must store the engine's sixth choice, 20 seconds, and
        // the refused 7 must leave position 2, 5 seconds.
        EXPECT_EQ(s.core().settings().lowPowerEvery(), Core::lowPowerChoices[std::size_t(c.after.interval)]);
    }
}

TEST(SettingsModelTest, TheIntervalShowsOnlyWhenLowPowerCanBeOnWithTheStoredOneChosen) {
    SettingsRig s(test::Config{.more = R"("lowPowerEverySetting":15)"});
    // Off comes between On and Auto, so the interval has to disappear and return. Its position
    // stays 4 throughout, so hiding it does not lose the stored 15 seconds.
    for (int mode : {1, 0, 2}) {
        SCOPED_TRACE(mode);
        s.model.chooseLowPowerMode(mode);
        EXPECT_EQ(s.model.intervalShown(), mode != 0);
        EXPECT_EQ(s.model.intervalIndex(), 4);
        EXPECT_EQ(s.model.intervalChoices()[s.model.intervalIndex()], QStringLiteral("15 seconds"));
    }
}

TEST(SettingsModelTest, AStoredIntervalNotOfferedIsShownInItsPlace) {
    SettingsRig s(test::Config{.more = R"("lowPowerModeSetting":"on","lowPowerEverySetting":7)"});
    QStringList expected = offeredIntervals;
    // 7 belongs between 5 and 10, which puts it at position 3 and moves each later choice up by
    // one.
    expected.insert(3, QStringLiteral("7 seconds"));
    EXPECT_EQ(s.model.intervalChoices(), expected);
    EXPECT_EQ(s.model.intervalIndex(), 3);
    // Choosing another leaves the odd one behind.
    s.model.chooseInterval(4);
    // Position 4 was chosen while the list read 2, 3, 5, 7, 10, so it means 10 seconds. Once 7 is
    // gone, the same interval is at position 3.
    EXPECT_EQ(s.core().settings().lowPowerEvery(), 10);
    EXPECT_EQ(s.model.intervalChoices(), offeredIntervals);
    EXPECT_EQ(s.model.intervalIndex(), 3);
}

TEST(SettingsModelTest, FollowsTheEngineOnlyWhileActive) {
    SettingsRig s;
    s.model.setActive(false);
    // Counting begins after the model is made inactive, so a signal from that step would not
    // count.
    Redraws redraws(s.model);
    s.core().setLockOnBluetoothOff(false);
    s.core().setLowPowerMode(LowPowerMode::on);
    runQueued();
    EXPECT_EQ(redraws.count(), 0);
    s.model.setActive(true);
    // Two changes were missed, yet activation sends a single signal, and does so without the event
    // queue having to run.
    EXPECT_EQ(redraws.count(), 1) << "catches up at once";
    s.core().setLockOnBluetoothOff(true);
    runQueued();
    EXPECT_EQ(redraws.count(), 2);
}

// The settings window over a rig's model, shown offscreen; every warning is a failure.
class ShownSettings {
  public:
    // Waits until the window is exposed, so that clicks and grabbed images meet a window that is
    // really showing.
    explicit ShownSettings(SettingsRig& s) : window(s.model) {
        window.show();
        EXPECT_TRUE(waitFor([this] { return view().isExposed(); }));
    }

    QQuickView& view() { return *window.view(); }
    QQuickItem* find(const char* name) { return quicktest::find(view(), name); }
    QQuickItem* shown(const char* name) { return quicktest::shown(view(), name); }
    // Queued work runs after the click, so tests can check the engine and the redrawn controls
    // straight away.
    void click(const char* name) {
        quicktest::click(view(), name);
        runQueued();
    }
    // Whether the item is drawn whole inside the window.
    bool inside(const char* name) { return quicktest::inside(view(), name); }

  private:
    // Declared before the window and so destroyed after it: warnings given while the window closes
    // are failures too.
    quicktest::NoWarnings quiet_;

  public:
    SettingsWindow window;
};

// A missing item counts as not checked.
bool checked(QQuickItem* item) {
    return item && item->property("checked").toBool();
}

// One window is used throughout, so each step starts from the state the last one left. The
// sequence is: login switched on, a refused switch-off, then a switch-off that succeeds, followed
// by the other controls, the window's size, and closing and showing again.
TEST(SettingsWindowTest, ControlsWorkByClickAndARefusedSwitchSnapsBack) {
    SettingsRig s;
    ShownSettings w(s);
    EXPECT_EQ(w.view().title(), QStringLiteral("Varnel Settings"));
    EXPECT_TRUE(s.model.active());

    w.click("openAtLoginSwitch");
    EXPECT_TRUE(s.login().agentRegistered);
    EXPECT_TRUE(checked(w.find("openAtLoginSwitch")));
    EXPECT_FALSE(w.find("openAtLoginProblem")->isVisible());
    // The failure stays in force until it is reset, so the next click, which asks for off, is
    // refused.
    s.login().failure = "Access denied";
    w.click("openAtLoginSwitch");
    EXPECT_TRUE(s.login().agentRegistered);
    EXPECT_TRUE(checked(w.find("openAtLoginSwitch"))) << "the refused change is not drawn";
    // Why, under the switch, until the next change.
    ASSERT_TRUE(w.shown("openAtLoginProblem"));
    EXPECT_EQ(w.find("openAtLoginProblem")->property("text").toString(),
              QStringLiteral("Not changed: Access denied"));
    EXPECT_TRUE(w.inside("openAtLoginProblem"));
    // The same click now succeeds, which also has to clear the message.
    s.login().failure.reset();
    w.click("openAtLoginSwitch");
    EXPECT_FALSE(checked(w.find("openAtLoginSwitch")));
    EXPECT_FALSE(w.find("openAtLoginProblem")->isVisible());

    w.click("lockOnBluetoothOffSwitch");
    EXPECT_FALSE(s.core().settings().lockOnBluetoothOff());
    EXPECT_FALSE(checked(w.find("lockOnBluetoothOffSwitch")));
    EXPECT_FALSE(checked(w.find("warnBeforeLockSwitch")));
    w.click("warnBeforeLockSwitch");
    EXPECT_EQ(s.core().settings().warnBeforeLock, true);
    EXPECT_TRUE(checked(w.find("warnBeforeLockSwitch")));

    w.click("lowPowerMode_1");
    EXPECT_EQ(s.core().settings().lowPowerMode(), LowPowerMode::on);
    w.click("intervalPicker");
    // The sixth choice, 20 seconds. The list's items are named by position.
    w.click("choice_5");
    EXPECT_EQ(s.core().settings().lowPowerEvery(), 20);
    EXPECT_EQ(w.find("intervalPicker")->property("currentText").toString(), QStringLiteral("20 seconds"));

    // Off hides the interval at once, and the window shrinks to its content; it never resizes otherwise.
    const int tall = w.view().height();
    w.click("lowPowerMode_0");
    EXPECT_EQ(s.core().settings().lowPowerMode(), LowPowerMode::off);
    // The row must be hidden as soon as the click is handled, while the window's new height may
    // take a few more turns of the event loop.
    EXPECT_FALSE(w.find("intervalRow")->isVisible());
    EXPECT_TRUE(waitFor([&] { return w.view().height() < tall; }));
    EXPECT_EQ(w.view().height(), int(w.view().rootObject()->height()));
    // With its smallest and largest size both equal to its present one, the window cannot be
    // resized by the user. Both limits have to move whenever the content changes height.
    EXPECT_EQ(w.view().minimumSize(), w.view().size());
    EXPECT_EQ(w.view().maximumSize(), w.view().size());
    w.click("lowPowerMode_2");
    EXPECT_TRUE(w.shown("intervalRow"));
    // Exactly the earlier height, so hiding and showing the row leaves no gap behind.
    EXPECT_TRUE(waitFor([&] { return w.view().height() == tall; }));

    // Closing only hides it; it stops following the engine until it shows again.
    w.view().close();
    EXPECT_TRUE(waitFor([&] { return !s.model.active(); }));
    QQuickView* first = w.window.view();
    w.window.show();
    // The same view comes back instead of a new one, and the model is active again as soon as
    // show() returns.
    EXPECT_EQ(w.window.view(), first);
    EXPECT_TRUE(s.model.active());
}

TEST(SettingsWindowTest, DrawsEachAppearanceWholeInItsOwnColours) {
    // Set VARNEL_SETTINGS_SHOTS to a folder to keep the images.
    const QString folder = qEnvironmentVariable("VARNEL_SETTINGS_SHOTS");
    // The theme is shared by the whole process, so the palette found here is put back at the end
    // for the tests that follow.
    const Palette light = Theme::shared().palette();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the window is built, so its first drawing already uses this appearance.
        Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
        SettingsRig s(test::Config{.more = R"("lowPowerEverySetting":10)"});
        // Puts the switch on, so that the click further down asks for off and can be refused.
        s.core().setOpenAtLogin(true);
        ShownSettings w(s);
        runQueued();
        EXPECT_EQ(w.view().width(), 420);
        for (const char* name : {"openAtLoginSwitch", "lowPowerModePicker", "intervalPicker",
                                 "lockOnBluetoothOffSwitch", "versionText", "updatesText"}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(w.inside(name));
        }
        EXPECT_EQ(w.find("versionText")->property("text").toString(), QStringLiteral("2.4.0 (57)"));
        const QImage image = w.view().grabWindow();
        ASSERT_FALSE(image.isNull());
        // A point near the corner, where just the window's background is expected. The colour must
        // match exactly.
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), Theme::shared().window().rgb());
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("settings-%1.png").arg(appearance)));

        // The interval's list opens inside the window.
        w.click("intervalPicker");
        // Waits for the list to open. The first and last of the seven choices then show that the
        // list fits at both ends.
        EXPECT_TRUE(w.shown("choice_6"));
        EXPECT_TRUE(w.inside("choice_0"));
        EXPECT_TRUE(w.inside("choice_6"));
        runQueued();
        if (!folder.isEmpty())
            w.view().grabWindow().save(
                QDir(folder).filePath(QStringLiteral("settings-%1-interval.png").arg(appearance)));

        // A refused change says why under the switch, and what to do, in full inside the window.
        w.click("choice_3"); // the interval in force: the list closes
        // A long reason on purpose: it has to wrap over at least two lines and make the window
        // grow.
        s.login().failure =
            "the service manager (systemd --user) is not running in this session. Add Varnel to "
            "your desktop's startup programs instead. (Process org.freedesktop.systemd1 exited "
            "with status 1)";
        w.click("openAtLoginSwitch");
        EXPECT_TRUE(waitFor([&] { return w.inside("openAtLoginProblem"); })) << "the window grows to fit it";
        // Being inside the window is not enough, since a text cut short would fit as well.
        EXPECT_FALSE(w.find("openAtLoginProblem")->property("truncated").toBool());
        EXPECT_GE(w.find("openAtLoginProblem")->property("lineCount").toInt(), 2);
        // The rows must still fit whole after the message has taken its space.
        EXPECT_TRUE(w.inside("updatesText"));
        if (!folder.isEmpty())
            w.view().grabWindow().save(
                QDir(folder).filePath(QStringLiteral("settings-%1-refused.png").arg(appearance)));
    }
    Theme::shared().setPalette(light);
}

} // namespace
} // namespace varnel::ui
