// The header, its two switches and the update banner, as the engine stands.
#include <gtest/gtest.h>

#include "PanelRig.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// A watched phone heard near long enough to arm, then (optionally) walking away.
void armed(test::Rig& rig) {
    // Leaves the engine covered, with the phone near. Callers wanting a later stage add weaker
    // readings on top, such as -90 for one second to reach lockingSoon.
    rig.run(0.5);
    rig.hold({-60}, 8);
}

TEST(PanelHeaderTest, StatusImageTitleAndColoursFollowTheShield) {
    const Palette& palette = Theme::shared().palette();
    // The symbol and the status have separate colours: checking, for example, pairs a primary
    // symbol with a yellow status, and covered uses barGreen for one and green for the other.
    struct Case {
        const char* what;
        test::Config config;
        std::function<void(test::Rig&)> play;
        Shield shield;
        const char* symbol;
        QColor symbolColor, statusColor;
        const char* title; // its start
    };
    const std::vector<test::Watched> phone = {{"Work iPhone"}};
    const Case cases[] = {
        {"covered",
         {.devices = phone},
         armed,
         Shield::covered,
         "key.radiowaves.forward.fill",
         palette.barGreen,
         palette.green,
         "Armed"},
        {"checking",
         {.devices = phone},
         [](test::Rig& rig) { rig.run(0.5); },
         Shield::checking,
         "key.radiowaves.forward",
         palette.primary,
         palette.yellow,
         "Searching\u2026"},
        {"locking soon",
         {.devices = phone},
         [](test::Rig& rig) {
             // The phone has to be covered before it weakens, because this case is about
             // protection that was in place and is about to lock.
             armed(rig);
             rig.hold({-90}, 1);
         },
         Shield::lockingSoon,
         "key.fill",
         palette.barOrange,
         palette.orange,
         "Locking in "},
        {"not protected",
         {},
         [](test::Rig& rig) { rig.run(0.5); },
         Shield::notProtected,
         "key.slash",
         palette.primary,
         palette.red,
         "No devices"},
        {"off",
         {.devices = phone, .enabled = false},
         [](test::Rig&) {},
         Shield::off,
         "key.slash",
         palette.tertiary,
         palette.grey,
         "Off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps one case's readings out of the next. The models are read
        // straight after play, without running queued calls, so their getters have to answer from
        // the engine's present state.
        PanelRig p(c.config);
        c.play(p.rig);
        // The engine must be in the intended state before its looks are compared. Otherwise a
        // script that missed its state would show up as a string of misleading colour failures.
        ASSERT_EQ(p.core().shield(), c.shield);
        const HeaderModel& header = *p.panel->header();
        EXPECT_EQ(header.symbol().toStdString(), c.symbol);
        EXPECT_EQ(header.symbolColor(), c.symbolColor);
        EXPECT_EQ(header.statusColor(), c.statusColor);
        // Only the start is compared, so a title that goes on after it, as "Locking in " does,
        // need not be spelled out for each case.
        EXPECT_TRUE(header.title().startsWith(QString::fromUtf8(c.title))) << header.title().toStdString();
        // None of these lines has a detail part: the product name stands in.
        EXPECT_EQ(header.detail().toStdString(), "Varnel");
        EXPECT_FALSE(header.lowPower());
    }
}

// Learning gives a status line with two parts, which the header splits into the title "Learning
// range" and the detail "180s". Low power replaces just the detail and leaves the title as it was.
TEST(PanelHeaderTest, DetailIsTheLineAfterItsDotUnlessLowPowerIsOn) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}}});
    p.core().startLearning();
    const HeaderModel& header = *p.panel->header();
    EXPECT_EQ(header.title().toStdString(), "Learning range");
    EXPECT_EQ(header.detail().toStdString(), "180s");

    p.core().toggleLowPower();
    EXPECT_TRUE(header.lowPower());
    EXPECT_EQ(header.detail().toStdString(), "Low power");
    EXPECT_EQ(header.title().toStdString(), "Learning range");
}

TEST(PanelHeaderTest, SwitchesShowTheirStateAndToggleIt) {
    const Theme& theme = Theme::shared();
    // A switch that is off is filled with the primary colour at a tenth of its opacity. Both
    // switches share this fill, while their fills when on differ: accent for power, green for low
    // power.
    const QColor idleFill = theme.alpha(theme.primary(), 0.10);
    PanelRig p;
    PowerButtonModel& power = *p.panel->powerButton();
    LowPowerButtonModel& lowPower = *p.panel->lowPowerButton();

    EXPECT_EQ(power.help().toStdString(), "Turn off");
    EXPECT_EQ(power.symbolColor(), QColor(Qt::white));
    EXPECT_EQ(power.fillColor(), theme.accent());
    // Toggling goes through to the engine's settings, and the button is read again at once, so its
    // text and colours may not wait for a queued update.
    power.toggle();
    EXPECT_FALSE(p.core().settings().enabled);
    EXPECT_EQ(power.help().toStdString(), "Turn on");
    EXPECT_EQ(power.symbolColor(), theme.secondary());
    EXPECT_EQ(power.fillColor(), idleFill);
    power.toggle();
    EXPECT_TRUE(p.core().settings().enabled);

    EXPECT_EQ(lowPower.help().toStdString(), "Low power off. Click to check less often");
    EXPECT_EQ(lowPower.symbolColor(), theme.secondary());
    EXPECT_EQ(lowPower.fillColor(), idleFill);
    lowPower.toggle();
    EXPECT_TRUE(p.core().lowPowerActive());
    EXPECT_EQ(lowPower.help().toStdString(), "Low power on: checks every 5s. Click to turn off");
    EXPECT_EQ(lowPower.symbolColor(), QColor(Qt::white));
    EXPECT_EQ(lowPower.fillColor(), theme.green());
    // The interval changes while low power is already on, so the help text must be built from the
    // current setting, 5s before and 15s after, and not fixed when the switch was turned on.
    p.core().setLowPowerEvery(15);
    EXPECT_EQ(lowPower.help().toStdString(), "Low power on: checks every 15s. Click to turn off");
    lowPower.toggle();
    EXPECT_FALSE(p.core().lowPowerActive());
}

TEST(PanelHeaderTest, UpdateBannerShowsWhileAVersionIsPending) {
    PanelRig p;
    UpdateBannerModel& banner = *p.panel->updateBanner();
    EXPECT_FALSE(banner.shown());

    p.core().setUpdateAvailable("2.4.1");
    EXPECT_TRUE(banner.shown());
    EXPECT_EQ(banner.text().toStdString(), "Varnel 2.4.1 is available");
    banner.check();
    // The banner only passes the request on, and the rig counts it. Hiding the banner is a
    // separate matter, decided by the engine's pending version below.
    EXPECT_EQ(p.updateChecks, 1);

    p.core().setUpdateAvailable(std::nullopt);
    EXPECT_FALSE(banner.shown());
}

TEST(PanelHeaderTest, AHiddenPanelPassesNothingOnAndCatchesUpWhenShown) {
    PanelRig p;
    // The panel is hidden before the counter is connected, so a change sent by the hiding itself
    // would not be counted.
    p.panel->setActive(false);
    int headerChanges = 0;
    QObject::connect(p.panel->header(), &HeaderModel::changed, [&] { ++headerChanges; });
    const int rowsBefore = p.panel->cards()->rowCount();

    p.core().add(Discovered{.id = test::deviceId(1),
                            .name = "Work iPhone",
                            .rssi = -60,
                            .lastSeen = p.rig.now(),
                            .kind = DeviceKind::phone,
                            .isApple = true});
    p.rig.run(5);
    // Queued calls are run here so that the zero below means nothing was sent, not merely that
    // something was still waiting.
    runQueued();
    EXPECT_EQ(headerChanges, 0);
    EXPECT_EQ(p.panel->cards()->rowCount(), rowsBefore);

    // Showing the panel catches up within the call, so no queued run is needed before the checks.
    // The device added and the five seconds that passed come out as a single header change and one
    // new row.
    p.panel->setActive(true);
    EXPECT_EQ(headerChanges, 1);
    EXPECT_EQ(p.panel->cards()->rowCount(), rowsBefore + 1);
    // Shown, it follows the engine again: what it shows changes at once.
    p.core().setEnabled(false);
    runQueued();
    // Exactly one more change is expected for one command, so the header must not repeat itself
    // after being hidden and shown.
    EXPECT_EQ(headerChanges, 2);
}

} // namespace
} // namespace varnel::ui
