// The panel's QML loaded offscreen: items found by name and clicked as a user would, and the engine
// changed as they say; both appearances drawn without a warning.
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "PanelView.h"

namespace varnel::ui {
namespace {

using namespace paneltest;

// Two devices leave room for a third, so the section for adding one is shown as well. Card 0 is
// the work phone, card 1 the home phone.
const std::vector<test::Watched> twoPhones = {{"Work iPhone"}, {"Home iPhone"}};

TEST(PanelViewTest, EveryControlIsThereByItsName) {
    PanelRig p(test::Config{.devices = twoPhones});
    // Without a pending version the banner would be hidden and could not be among the items looked
    // for.
    p.core().setUpdateAvailable("2.0");
    PanelView v(p);
    for (const char* name :
         {"powerButton", "lowPowerButton", "updateBanner", "card_0", "card_1", "cardPause_0", "cardEdit_1",
          "addDeviceSection", "locationMenu", "rangeMinus", "rangePlus", "delayMinus", "delayPlus",
          "learnButton", "pauseMenu", "settingsButton"}) {
        SCOPED_TRACE(name);
        v.shown(name);
    }
    // The view takes its size from the QML root object, so this is the width that the panel sets
    // for itself.
    EXPECT_EQ(v.view().width(), 320);
}

TEST(PanelViewTest, ButtonsRunTheirCommands) {
    PanelRig p(test::Config{.devices = twoPhones});
    p.core().setUpdateAvailable("2.0");
    runQueued();
    PanelView v(p);

    v.click("powerButton");
    EXPECT_TRUE(waitFor([&] { return !p.core().settings().enabled; }));
    v.click("powerButton");
    EXPECT_TRUE(waitFor([&] { return p.core().settings().enabled; }));
    v.click("lowPowerButton");
    EXPECT_TRUE(waitFor([&] { return p.core().lowPowerActive(); }));

    v.click("cardPause_1");
    EXPECT_TRUE(waitFor([&] { return p.core().settings().devices[1].paused; }));

    v.click("updateBanner");
    v.click("settingsButton");
    v.click("learnButton");
    EXPECT_TRUE(waitFor([&] { return p.updateChecks == 1 && p.settingsOpened == 1 && p.learnOpened == 1; }));

    p.core().setUpdateAvailable(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return !v.find("updateBanner")->isVisible(); }));
}

TEST(PanelViewTest, MenuChoicesRunTheirCommands) {
    PanelRig p(test::Config{.devices = twoPhones});
    p.rig.sim.prompt.queue("Lab");
    p.core().addLocation();
    runQueued();
    PanelView v(p);

    v.click("pauseMenu");
    v.click("pauseItem900");
    ASSERT_TRUE(waitFor([&] { return !p.core().settings().enabled; }));
    ASSERT_TRUE(p.core().settings().pausedUntil.has_value());
    EXPECT_DOUBLE_EQ(p.core().settings().pausedUntil->unix - p.rig.sim.world.wall().unix, 900);
    v.click("pauseMenu");
    v.click("pauseItemResume");
    EXPECT_TRUE(waitFor([&] { return p.core().settings().enabled; }));

    v.click("locationMenu");
    v.click("locationItem_0");
    EXPECT_TRUE(waitFor([&] { return p.core().mode().name == "Office"; }));

    v.click("card_1", Qt::RightButton);
    v.click("cardTogglePause_context_1");
    EXPECT_TRUE(waitFor([&] { return p.core().settings().devices[1].paused; }));

    v.click("cardEdit_0");
    v.click("cardRemove_0");
    ASSERT_TRUE(waitFor([&] { return p.core().settings().devices.size() == 1; }));
    EXPECT_EQ(p.core().settings().devices[0].name, "Home iPhone");
    EXPECT_TRUE(waitFor([&] { return v.find("card_1") == nullptr; }));
}

TEST(PanelViewTest, AHeldStepButtonRepeatsUntilItsLimit) {
    struct Case {
        const char* button;
        test::Config config;
        std::function<int(const Core&)> value;
        int limit;
    };
    const Case cases[] = {
        {"rangeMinus", {.threshold = -48}, [](const Core& core) { return core.mode().threshold; }, -45},
        {"rangePlus", {.threshold = -92}, [](const Core& core) { return core.mode().threshold; }, -95},
        {"delayMinus", {.delay = 5}, [](const Core& core) { return core.mode().delay; }, 2},
        {"delayPlus", {.delay = 45}, [](const Core& core) { return core.mode().delay; }, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        PanelRig p(c.config);
        // Every step is a command that publishes; the virtual clock stands still, so nothing else does.
        int steps = 0;
        p.core().observe([&] { ++steps; });
        PanelView v(p);
        QQuickItem* button = v.shown(c.button);
        ASSERT_TRUE(button);
        v.press(button);
        EXPECT_TRUE(waitFor([&] { return c.value(p.core()) == c.limit; }));
        // Still held, it goes on stepping, and stays at the limit.
        const int atLimit = steps;
        EXPECT_TRUE(waitFor([&] { return steps >= atLimit + 3; }));
        v.release(button);
        EXPECT_EQ(c.value(p.core()), c.limit);
    }
}

TEST(PanelViewTest, AddDeviceSectionShowsOnlyWhileAnotherDeviceFits) {
    PanelRig p(test::Config{.devices = {{"Work iPhone"}, {"Home iPhone"}, {"Watch", false, "", "watch"}}});
    PanelView v(p);
    EXPECT_FALSE(v.find("addDeviceSection")->isVisible());
    const qreal full = v.view().height();

    p.core().remove(p.core().settings().devices[2]);
    QQuickItem* section = v.shown("addDeviceSection");
    ASSERT_TRUE(section);
    EXPECT_GT(section->height(), 0);
    // One card fewer and the section in its place: the panel follows its content.
    EXPECT_TRUE(waitFor([&] { return v.view().height() < full; }));
}

// A watch walking away while a phone stays near and the earbuds are paused, in a location of the user's
// with a learned range, and an update pending.
void busyAfternoon(PanelRig& p) {
    p.rig.sim.prompt.queue("Lab");
    p.core().addLocation();
    // Comes after the location is added, so that the learned range belongs to the new location, by
    // then the current one.
    p.core().applyLearned(-68);
    p.core().setUpdateAvailable("2.1");
    p.rig.run(0.5);
    for (int s = 0; s < 150; ++s) {
        // Readings that waver in a fixed pattern, the same on every run: the phone between -56 and
        // -64, the watch between -60 and -72. At s = 1 they are -63 and -65. The paused earbuds
        // get none.
        p.rig.record(1, -56 - (s * 7) % 9);
        p.rig.record(2, -60 - (s * 5) % 13);
        p.rig.run(1);
    }
    // The phone stays well inside the learned range of -68 while the watch, at -91, is far outside
    // it.
    p.rig.hold({-57, -91}, 3);
}

// A phone not found, with protection paused and room for another device.
void quietEvening(PanelRig& p) {
    p.rig.run(0.5);
    for (int s = 0; s < 60; ++s) {
        // Runs between -70 and -80 in a fixed pattern, then stops; the 40 seconds without a
        // reading that follow are what lose the phone.
        p.rig.record(1, -70 - (s * 3) % 11);
        p.rig.run(1);
    }
    p.rig.run(40);
    // Comes last, so that the readings and the silence are both played with protection on. It also
    // leaves "Resume Now" as the only row of the pause menu, which the scene below opens.
    p.core().pause(3600);
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A chart is painted over an opaque backdrop: one other than what lies around it shows as a box on its card.
void expectChartsBlendIn(PanelView& v, const QImage& image, int cards) {
    for (int i = 0; i < cards; ++i) {
        SCOPED_TRACE("card " + std::to_string(i));
        QQuickItem* chart = v.find(("cardChart_" + std::to_string(i)).c_str());
        ASSERT_TRUE(chart);
        // Just inside the chart's top left corner, where nothing is drawn, and just outside it on the card.
        const QPointF corner = chart->mapToScene({0, 0});
        EXPECT_LE(distance(image.pixelColor((corner + QPointF(1, 1)).toPoint()),
                           image.pixelColor((corner + QPointF(-4, 1)).toPoint())),
                  3);
    }
}

TEST(PanelViewTest, DrawsEachAppearanceInItsOwnColours) {
    struct Scene {
        const char* name;
        test::Config config;
        std::function<void(PanelRig&)> play;
        const char* menu;
        const char* firstItem;
        int cards;
    };
    const Scene scenes[] = {
        {"busy",
         {.devices = {{"Work iPhone"},
                      {"Apple Watch", false, "", "watch"},
                      {"AirPods Pro", true, "", "airpods"}}},
         busyAfternoon,
         "locationMenu",
         "locationItem_0",
         3},
        {"quiet", {.devices = {{"Work iPhone"}}}, quietEvening, "pauseMenu", "pauseItemResume", 1},
    };
    // Set VARNEL_PANEL_SHOTS to a folder to keep the images.
    const QString folder = qEnvironmentVariable("VARNEL_PANEL_SHOTS");
    const Palette light = Theme::shared().palette();
    for (const Scene& scene : scenes) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.name) + (dark ? " dark" : " light"));
            Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
            PanelRig p(scene.config);
            scene.play(p);
            runQueued();
            PanelView v(p);
            runQueued();
            const QImage image = v.view().grabWindow();
            ASSERT_FALSE(image.isNull());
            const QColor corner = image.pixelColor(2, 2);
            EXPECT_LT(distance(corner, Theme::shared().window()), 30);
            expectChartsBlendIn(v, image, scene.cards);
            const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
            if (!folder.isEmpty())
                image.save(QDir(folder).filePath(
                    QStringLiteral("panel-%1-%2.png").arg(QString::fromLatin1(scene.name), appearance)));

            // Its menu opens inside the panel's window.
            v.click(scene.menu);
            QQuickItem* first = v.shown(scene.firstItem);
            ASSERT_TRUE(first);
            const QRectF drawn = first->mapRectToScene(first->boundingRect());
            EXPECT_TRUE(QRectF(0, 0, v.view().width(), v.view().height()).contains(drawn));
            runQueued();
            if (!folder.isEmpty())
                v.view().grabWindow().save(QDir(folder).filePath(
                    QStringLiteral("panel-%1-%2-menu.png").arg(QString::fromLatin1(scene.name), appearance)));
        }
    }
    Theme::shared().setPalette(light);
}

} // namespace
} // namespace varnel::ui
