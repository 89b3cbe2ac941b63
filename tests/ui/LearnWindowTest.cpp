// The learn window offscreen: its kind of window, its size following the screen shown, closing it (which
// ends a walk), its buttons and keys, its call back at the end of a walk, and every screen drawn in both
// appearances without a warning.
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <gtest/gtest.h>

#include "LearnRig.h"
#include "QuickProbe.h"
#include "ui/LearnWindow.h"

namespace varnel::ui {
namespace {

using namespace learntest;

using quicktest::find;
using quicktest::NoWarnings;

// Clicks the button of that name once it shows and can be pressed.
void click(QQuickWindow& view, const char* name) {
    // Looked up afresh on each try, as the item may belong to a screen that is not loaded yet; the
    // last one found is clicked.
    QQuickItem* item = nullptr;
    ASSERT_TRUE(waitFor([&] {
        item = find(view, name);
        // An item without a width has not been laid out yet, so there would be no place on it to
        // click.
        return item && item->isVisible() && item->isEnabled() && item->width() > 0;
    })) << name;
    // The ASSERT above returns from this helper alone: the calling test goes on after a failed
    // click, and its own checks run.
    quicktest::click(view, item);
}

void key(QQuickWindow& view, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and the effect on
    // the model can be checked right after. It goes straight to the window, whether or not the
    // platform gave it the focus.
    QCoreApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
}

// The window over a LearnRig's engine, its chimes counted.
struct WindowRig : LearnRig {
    // The base is built first, so the bridge exists when the window takes it. The window has a
    // model of its own over that bridge, reached with window.model(); the LearnRig's model stands
    // beside it, and closed counts the closings asked for by that one, not the window's.
    explicit WindowRig(const test::Config& config = {.devices = twoPhones},
                       EngineBridge::Estimator estimator = nullptr)
        : LearnRig(config, std::move(estimator)), window(*bridge, [this] { ++chimes; }) {}

    // Only valid after the first show, as the window has no view before it.
    QQuickView& view() { return *window.view(); }
    // The screen's root item is there and the window has its size.
    bool showing(const char* screen) {
        // The item can appear before the window has taken on its new height, so both are awaited.
        // The height is rounded up because a window has whole pixels and the content may not.
        return waitFor([&] {
            QQuickItem* item = window.view() ? find(view(), screen) : nullptr;
            return item && view().height() == qCeil(view().rootObject()->height());
        });
    }

    // Declared before the window, so it is destroyed after it and is still there while the window
    // is torn down.
    NoWarnings quiet;
    LearnWindow window;
    int chimes = 0;
};

TEST(LearnWindowTest, IsATitledFixedSizeWindowAboveOthersWithOnlyACloseButton) {
    WindowRig w;
    EXPECT_EQ(w.window.view(), nullptr) << "nothing is loaded before the first show";
    w.window.show();
    ASSERT_TRUE(w.showing("learnIntro"));
    QQuickView& view = w.view();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.title().toStdString(), "Learn My Range");
    // CustomizeWindowHint turns off the title bar's default buttons, so the close button has to be
    // asked for by its own flag and the other two must be absent.
    const Qt::WindowFlags flags = view.flags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // One pixel is allowed, since the centre of a rectangle is rounded to whole pixels.
    EXPECT_LE((view.geometry().center() - centre).manhattanLength(), 1);

    // The size is the content's, whatever the screen, and cannot be changed.
    const int introHeight = view.height();
    w.window.model()->start();
    ASSERT_TRUE(w.showing("learnRecording"));
    EXPECT_NE(view.height(), introHeight);
    EXPECT_EQ(view.width(), 380);
    // Equal minimum and maximum sizes are what stop the user from resizing. They are checked after
    // the change of screen, because they have to move along with the new height.
    EXPECT_EQ(view.minimumSize(), view.size());
    EXPECT_EQ(view.maximumSize(), view.size());
}

TEST(LearnWindowTest, ClosingEndsTheWalkAndOnlyHidesTheWindow) {
    struct Close {
        const char* how;
        std::function<void(WindowRig&)> close;
    };
    const Close ways[] = {
        // What the window manager sends for the title bar's close button.
        {"close button",
         [](WindowRig& w) {
             QCloseEvent event;
             QCoreApplication::sendEvent(&w.view(), &event);
         }},
        {"QWindow::close", [](WindowRig& w) { w.view().close(); }},
        {"LearnWindow::close", [](WindowRig& w) { w.window.close(); }},
    };
    struct Screen {
        const char* name;
        std::function<void(WindowRig&)> reach;
    };
    // The walk is started through the core, not the window's buttons, so the open window has to
    // follow the engine to reach the screen.
    const Screen screens[] = {
        {"learnRecording", [](WindowRig& w) { w.core().startLearning(); }},
        {"learnResult",
         [](WindowRig& w) {
             w.walk({-60, -62});
         }},
        {"learnNotHeard",
         [](WindowRig& w) {
             w.walk({std::nullopt, std::nullopt});
         }},
    };
    for (const Close& way : ways) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::string(way.how) + " on " + screen.name);
            WindowRig w;
            w.window.show();
            screen.reach(w);
            ASSERT_TRUE(w.showing(screen.name));
            // Kept to show further down that the second show brings back this very view and does
            // not build a new one.
            QQuickView* view = w.window.view();

            way.close(w);
            EXPECT_FALSE(view->isVisible());
            EXPECT_FALSE(w.window.isOpen());
            // A walk that is over stays in learn() until it is answered, so closing on the result
            // or on not heard has a walk to drop as well.
            EXPECT_FALSE(w.core().learn().has_value());
            // Exactly one, whichever way the window was closed: a close that passes through
            // several handlers must not end the walk twice.
            EXPECT_EQ(w.rig.count("Learn range cancelled"), 1);

            // The same window comes back, at the start.
            w.window.show();
            EXPECT_EQ(w.window.view(), view);
            EXPECT_TRUE(view->isVisible());
            EXPECT_TRUE(w.showing("learnIntro"));
        }
    }

    // Without a walk, closing ends nothing.
    WindowRig w;
    w.window.show();
    ASSERT_TRUE(w.showing("learnIntro"));
    w.view().close();
    EXPECT_FALSE(w.window.isOpen());
    EXPECT_FALSE(w.rig.saw("Learn range cancelled"));
}

TEST(LearnWindowTest, ResultButtonsCloseTheWindowWithoutASecondCancel) {
    WindowRig w(test::Config{.devices = twoPhones, .threshold = -70});
    w.window.show();
    // The weakest reading, -62, gives -68, which differs from the -70 in use, so the threshold
    // shows whether the button was applied.
    w.walk({-60, -62});
    ASSERT_TRUE(w.showing("learnResult"));
    click(w.view(), "learnApply");
    EXPECT_FALSE(w.window.isOpen());
    EXPECT_FALSE(w.core().learn().has_value());
    EXPECT_EQ(w.core().mode().threshold, -68);
    EXPECT_TRUE(w.rig.saw("Learn range applied: -68 dBm for Office"));
    // Closing the window cancels a walk that is still held, so the applied walk has to be gone by
    // the time the window closes.
    EXPECT_FALSE(w.rig.saw("Learn range cancelled"));

    w.window.show();
    w.walk({-60, -62});
    ASSERT_TRUE(w.showing("learnResult"));
    click(w.view(), "learnDiscard");
    EXPECT_FALSE(w.window.isOpen());
    EXPECT_FALSE(w.core().learn().has_value());
    // Discard cancels the walk and then closes the window, and that close must not log a second
    // cancel.
    EXPECT_EQ(w.rig.count("Learn range cancelled"), 1);
    // Still the range applied in the first half; discarding stores nothing.
    EXPECT_EQ(w.core().mode().threshold, -68);
}

TEST(LearnWindowTest, TheRangePickedIsEstimatedAndApplied) {
    const auto none = [](const EstimateRequest& request) -> std::optional<LockEstimate> {
        LockEstimate e;
        // The threshold asked for is handed back, so the answer belongs to whichever range is
        // picked at the time.
        e.threshold = request.threshold;
        e.hours = request.deskHours;
        e.high = 3.7;
        e.departures = 40;
        e.medianSeconds = 13;
        e.maxSeconds = 14;
        return e;
    };
    WindowRig w(test::Config{.devices = twoPhones, .threshold = -70}, none);
    w.window.show();
    w.walk({-60, -62});
    ASSERT_TRUE(w.showing("learnResult"));
    // Starts from the suggestion, -62 - 6 = -68; the two clicks on plus then go over -69 to -70.
    ASSERT_TRUE(waitFor([&] { return find(w.view(), "learnPickValue")->property("text") == "-68 dBm"; }));
    click(w.view(), "learnPickPlus");
    click(w.view(), "learnPickPlus");
    ASSERT_TRUE(waitFor([&] { return find(w.view(), "learnApply")->property("text") == "Use -70 dBm"; }));
    EXPECT_EQ(find(w.view(), "learnSuggested")->property("text").toString().toStdString(), "-70 dBm");
    EXPECT_EQ(find(w.view(), "learnSuggestedCaption")->property("text").toString().toStdString(),
              "Your choice (suggested -68)");
    // The estimate arrives after the pick, so its text is awaited and not read at once.
    ASSERT_TRUE(waitFor([&] {
        return find(w.view(), "learnEstimate")->property("text").toString().startsWith("False locks");
    }));
    click(w.view(), "learnApply");
    EXPECT_FALSE(w.window.isOpen());
    EXPECT_EQ(w.core().mode().threshold, -70);
    EXPECT_TRUE(w.rig.saw("Learn range applied: -70 dBm for Office"));
}

TEST(LearnWindowTest, ButtonsAndKeysOfTheWalk) {
    WindowRig w;
    w.window.show();
    ASSERT_TRUE(w.showing("learnIntro"));
    key(w.view(), Qt::Key_Return);
    ASSERT_TRUE(w.showing("learnRecording"));
    // The walk has just begun, well short of the 45 seconds that Finish needs.
    EXPECT_FALSE(find(w.view(), "learnFinish")->isEnabled());
    w.rig.hold({-60, -61}, 46);
    // The clock is already at 46 seconds, but the button changes when the model's change reaches
    // the view, hence the wait.
    EXPECT_TRUE(waitFor([&] { return find(w.view(), "learnFinish")->isEnabled(); }));

    // Escape on the walk cancels it and leaves the window open.
    key(w.view(), Qt::Key_Escape);
    EXPECT_TRUE(w.showing("learnIntro"));
    EXPECT_TRUE(w.window.isOpen());
    EXPECT_EQ(w.rig.count("Learn range cancelled"), 1);

    click(w.view(), "learnStart");
    ASSERT_TRUE(w.showing("learnRecording"));
    w.rig.hold({-60, -61}, 46);
    click(w.view(), "learnFinish");
    ASSERT_TRUE(w.showing("learnResult"));
    // The weakest of the two readings, -61, less 6.
    EXPECT_EQ(find(w.view(), "learnApply")->property("text").toString().toStdString(), "Use -67 dBm");

    // Escape on the intro closes the window.
    click(w.view(), "learnDiscard");
    w.window.show();
    ASSERT_TRUE(w.showing("learnIntro"));
    key(w.view(), Qt::Key_Escape);
    EXPECT_FALSE(w.window.isOpen());
}

TEST(LearnWindowTest, StartIsDisabledWithoutAnActiveDevice) {
    WindowRig w(test::Config{.devices = {{"Work iPhone", true}}});
    w.window.show();
    ASSERT_TRUE(w.showing("learnIntro"));
    EXPECT_FALSE(find(w.view(), "learnStart")->isEnabled());
    key(w.view(), Qt::Key_Return);
    // Anything the key might have queued runs first; otherwise a late start would go unnoticed by
    // the check below.
    runQueued();
    EXPECT_FALSE(w.core().learn().has_value());
}

TEST(LearnWindowTest, EndOfAWalkChimesAndBringsTheWindowForward) {
    WindowRig w;
    w.window.announceDone();
    EXPECT_EQ(w.chimes, 1);
    EXPECT_TRUE(w.window.isOpen()) << "shown even if it never was";

    // Announced again while the window is already open: it chimes once more and must not toggle
    // the window shut.
    w.window.announceDone();
    EXPECT_EQ(w.chimes, 2);
    EXPECT_TRUE(w.window.isOpen());
}

TEST(LearnWindowTest, RingStartsWhereTheWalkStandsThenMovesOverASecond) {
    WindowRig w;
    w.core().startLearning();
    w.rig.run(90);
    w.window.show();
    ASSERT_TRUE(w.showing("learnRecording"));
    QQuickItem* ring = find(w.view(), "learnRing");
    ASSERT_TRUE(ring);
    const auto shown = [&] { return ring->property("shown").toDouble(); };
    // 90 of 180 seconds. It is read without waiting, so the ring must stand at half when first
    // drawn and not sweep up from zero.
    EXPECT_NEAR(shown(), 0.5, 1e-6);

    // Simulated seconds pass at once while the ring moves in real time, so it can be caught on its
    // way: the target is 99 / 180 = 0.55, and it has to be more than 0.01 behind.
    w.rig.run(9);
    runQueued();
    const double target = w.window.model()->progress();
    EXPECT_NEAR(target, 0.55, 1e-6);
    EXPECT_LT(shown(), target - 0.01) << "still on its way";
    // Up to three real seconds for a move of one; the tiny tolerance means it has to land on the
    // target, not just near it.
    EXPECT_TRUE(waitFor([&] { return std::abs(shown() - target) < 1e-9; }, 3000));
}

// Every screen, as the screenshot mode draws the view: the view alone over a model.
TEST(LearnWindowTest, DrawsEveryScreenInEachAppearance) {
    struct Scene {
        const char* name;
        test::Config config;
        std::function<void(LearnRig&)> play;
        const char* screen;
        EngineBridge::Estimator estimator = nullptr;
    };
    const std::vector<test::Watched> three = {
        {"Work iPhone"}, {"Apple Watch", false, "", "watch"}, {"AirPods Pro", false, "", "airpods"}};
    // None seen in 900 hours, and every walk away locked; or a range so weak that 7 of them did not.
    const auto estimate = [](int missed) {
        return [missed](const EstimateRequest& request) -> std::optional<LockEstimate> {
            LockEstimate e;
            e.threshold = request.threshold;
            e.hours = 900;
            e.high = 4.1;
            e.departures = 40;
            e.missed = missed;
            e.medianSeconds = 11;
            e.maxSeconds = 14;
            return e;
        };
    };
    // Three minutes of walking, the weakest device around `floor`.
    const auto walkDown = [](int floor) {
        return [floor](LearnRig& l) {
            l.core().startLearning();
            for (int s = 0; s < 181; ++s) {
                // The first device swings over seven values from floor + 6 down to floor, so -64
                // gives -58 to -64 and -90 gives -84 to -90. The second stays between -66 and -70.
                // The third gets no reading, so a device that was not heard is drawn as well.
                l.rig.record(1, floor + 6 - s % 7);
                l.rig.record(2, -66 - s % 5);
                l.rig.run(1);
            }
        };
    };
    const Scene scenes[] = {
        {"intro", {.devices = three}, [](LearnRig&) {}, "learnIntro"},
        {"intro-none", {}, [](LearnRig&) {}, "learnIntro"},
        {"recording",
         {.devices = three},
         [](LearnRig& l) {
             l.core().startLearning();
             // 50 seconds is past the 45 that Finish needs, so the picture shows the walk with
             // that button enabled.
             for (int s = 0; s < 50; ++s) {
                 l.rig.record(1, -58 - s % 7);
                 l.rig.record(2, -66 - s % 5);
                 l.rig.run(1);
             }
         },
         "learnRecording"},
        {"result", {.devices = three}, walkDown(-64), "learnResult", estimate(0)},
        {"result-warning", {.devices = three}, walkDown(-90), "learnResult", estimate(7)},
        {"not-heard", {.devices = three}, [](LearnRig& l) { l.walk({}); }, "learnNotHeard"},
    };
    // Set VARNEL_LEARN_SHOTS to a folder to keep the images.
    const QString folder = qEnvironmentVariable("VARNEL_LEARN_SHOTS");
    // The theme is shared by the whole process; its palette is put back at the end so that later
    // tests do not draw with the last one set here.
    const Palette light = Theme::shared().palette();
    for (const Scene& scene : scenes) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(scene.name) + (dark ? " dark" : " light"));
            Theme::shared().setPalette(Palette::forAppearance(dark, {}, {}));
            LearnRig l(scene.config, scene.estimator);
            scene.play(l);
            runQueued();
            // Waits for the estimator before the view is made, so the picture shows the answer and
            // not the estimating state.
            l.model->estimate()->waitForResult();
            NoWarnings quiet;
            // Declared before the view, so that it outlives the view that uses it.
            QQmlEngine engine;
            QQuickView view(&engine, nullptr);
            showLearnView(view, *l.model);
            ASSERT_TRUE(waitFor([&] { return view.isExposed() && find(view, scene.screen); }));
            runQueued();
            EXPECT_EQ(view.width(), 380);
            const QImage image = view.grabWindow();
            ASSERT_FALSE(image.isNull());
            // A pixel near the bottom left corner, where nothing but the background is drawn: it
            // must have the window colour of the current appearance, which shows that the content
            // fills the view down to its edge.
            const QColor corner = image.pixelColor(2, image.height() - 3);
            EXPECT_EQ(corner.rgb(), Theme::shared().window().rgb());
            if (!folder.isEmpty())
                image.save(
                    QDir(folder).filePath(QStringLiteral("learn-%1-%2.png")
                                              .arg(QString::fromLatin1(scene.name),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
    Theme::shared().setPalette(light);
}

} // namespace
} // namespace varnel::ui
