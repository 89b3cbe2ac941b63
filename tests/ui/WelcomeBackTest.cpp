// The welcome bubble's window offscreen: where it shows, its fades, its replacement and its hiding.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <gtest/gtest.h>

#include "support/EventLoop.h"
#include "ui/Bubble.h"
#include "ui/Theme.h"
#include "ui/WelcomeBack.h"

namespace varnel::ui {
namespace {

using namespace std::chrono_literals;

using test::holdFor;
using test::waitFor;

qreal opacity(const WelcomeBack& bubble) {
    return bubble.view()->rootObject()->opacity();
}

void click(QQuickView& view) {
    const QPointF at(view.width() / 2.0, view.height() / 2.0);
    // Each event is made just before it is sent: events of one device share their point's state.
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
}

std::vector<ScreenArea> screens() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return {{screen->geometry(), screen->availableGeometry()}};
}

// An icon in a panel along the top of the screen, and one near the right end of a panel at the bottom.
QRectF topIcon() {
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    return {area.center().x() - 12.0, double(area.top()), 24, 24};
}

QRectF bottomIcon() {
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    return {area.right() - 30.0, area.bottom() - 24.0, 24, 24};
}

TEST(WelcomeBackTest, ShowsAtTheIconInAWindowThatTakesNoFocusAndFadesIn) {
    WelcomeBack bubble(60s, [] { return true; });
    EXPECT_EQ(bubble.view(), nullptr) << "nothing is loaded before the first show";
    bubble.show(topIcon());
    QQuickView* view = bubble.view();
    ASSERT_NE(view, nullptr);
    QQuickItem* root = view->rootObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->objectName(), "welcomeBubble");
    EXPECT_TRUE(bubble.isShown());
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(opacity(bubble), 0.0);
    EXPECT_TRUE(view->flags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                        Qt::WindowDoesNotAcceptFocus));

    const QSizeF size(root->implicitWidth(), root->implicitHeight());
    const BubblePlacement place = bubblePlacement(topIcon(), size, screens());
    ASSERT_TRUE(place.arrowX);
    EXPECT_EQ(view->geometry(), QRect(place.origin.toPoint(), size.toSize()));
    EXPECT_FALSE(root->property("arrowDown").toBool());
    EXPECT_EQ(root->findChild<QQuickItem*>("bubbleBody")->y(), bubbleShadowRoom + bubbleArrowHeight);
    EXPECT_TRUE(root->property("outline").toString().startsWith("M 11 0 "));
    EXPECT_TRUE(view->mask().isEmpty());

    EXPECT_TRUE(waitFor([&] { return opacity(bubble) == 1.0; }));
}

TEST(WelcomeBackTest, ASecondShowReplacesTheFirstAtOnce) {
    WelcomeBack bubble(60s, [] { return true; });
    bubble.show(topIcon());
    ASSERT_TRUE(waitFor([&] { return opacity(bubble) == 1.0; }));

    // Above an icon at the bottom of the screen: no fade-out of the first, the new one fades in there.
    bubble.show(bottomIcon());
    QQuickView* view = bubble.view();
    QQuickItem* root = view->rootObject();
    const QSizeF size(root->implicitWidth(), root->implicitHeight());
    EXPECT_TRUE(bubble.isShown());
    EXPECT_EQ(opacity(bubble), 0.0);
    EXPECT_EQ(view->position(), bubblePlacement(bottomIcon(), size, screens()).origin.toPoint());
    EXPECT_TRUE(root->property("arrowDown").toBool());
    EXPECT_EQ(root->findChild<QQuickItem*>("bubbleBody")->y(), bubbleShadowRoom);
    ASSERT_TRUE(waitFor([&] { return opacity(bubble) == 1.0; }));
    holdFor(400);
    EXPECT_TRUE(bubble.isShown());
    EXPECT_TRUE(view->isVisible());
}

TEST(WelcomeBackTest, HidesByItselfAndEachShowRestartsTheWait) {
    WelcomeBack bubble(1500ms, [] { return true; });
    bubble.show(topIcon());
    holdFor(1000); // most of the first show's wait
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    bubble.show(topIcon());
    ASSERT_TRUE(waitFor([&] { return !bubble.isShown(); }));
    // The first show's wait would have ended by 500 ms from here; coarse timers may fire a little early.
    EXPECT_GE(sinceSecond.elapsed(), 1200);
    EXPECT_TRUE(waitFor([&] { return !bubble.view()->isVisible(); }));
}

TEST(WelcomeBackTest, AClickFadesItOut) {
    WelcomeBack bubble(60s, [] { return true; });
    bubble.show(topIcon());
    ASSERT_TRUE(waitFor([&] { return opacity(bubble) == 1.0; }));
    click(*bubble.view());
    EXPECT_FALSE(bubble.isShown());
    EXPECT_TRUE(bubble.view()->isVisible()) << "fades out rather than vanishing";
    EXPECT_TRUE(waitFor([&] { return opacity(bubble) < 1.0; }));
    EXPECT_TRUE(waitFor([&] { return !bubble.view()->isVisible(); }));

    // A bubble shown while the last one fades out is not taken down by the end of that fade.
    bubble.show(topIcon());
    ASSERT_TRUE(waitFor([&] { return opacity(bubble) == 1.0; }));
    click(*bubble.view());
    ASSERT_FALSE(bubble.isShown());
    bubble.show(topIcon());
    holdFor(600);
    EXPECT_TRUE(bubble.isShown());
    EXPECT_TRUE(bubble.view()->isVisible());
    EXPECT_EQ(opacity(bubble), 1.0);
}

TEST(WelcomeBackTest, WithoutACompositorItIsOpaqueCutToItsOutlineAndNeverFades) {
    WelcomeBack bubble(60s, [] { return false; });
    bubble.show(topIcon());
    QQuickView* view = bubble.view();
    QQuickItem* root = view->rootObject();
    EXPECT_FALSE(root->property("translucent").toBool());
    EXPECT_EQ(opacity(bubble), 1.0);
    EXPECT_EQ(view->color(), Theme::shared().window());
    const QRegion mask = view->mask();
    const QQuickItem* body = root->findChild<QQuickItem*>("bubbleBody");
    EXPECT_TRUE(mask.contains(body->mapToScene({body->width() / 2, body->height() / 2}).toPoint()));
    EXPECT_FALSE(mask.contains(QPoint(2, 2))) << "the shadow's room is cut away";
    EXPECT_FALSE(mask.contains(body->position().toPoint() + QPoint(1, 1))) << "and the corners";

    click(*view);
    EXPECT_FALSE(bubble.isShown());
    EXPECT_FALSE(view->isVisible());
}

} // namespace
} // namespace varnel::ui
