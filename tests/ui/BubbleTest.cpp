// The welcome bubble's place at the tray icon and its outline, as pure functions.
#include <gtest/gtest.h>

#include "ui/Bubble.h"

namespace varnel::ui {
namespace {

const ScreenArea topPanel{{0, 0, 1920, 1080}, {0, 28, 1920, 1052}};
const ScreenArea bottomPanel{{0, 0, 1920, 1080}, {0, 0, 1920, 1044}};
const ScreenArea right{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
const QSizeF size(300, 90);

struct PlacementCase {
    const char* name;
    std::vector<ScreenArea> screens;
    std::optional<QRectF> icon;
    BubblePlacement expected;
};

TEST(BubbleTest, PlacementAtTheIcon) {
    const PlacementCase cases[] = {
        // Centred under the icon; the window reaches 8 over the icon's bottom, so the arrow tip is 6 below
        // it.
        {"top panel", {topPanel}, QRectF(1000, 0, 24, 28), {{862, 20}, 150, false}},
        // Only where the pointer was: the bubble still keeps off the desktop's panel.
        {"pointer in a top panel", {topPanel}, QRectF(1012, 14, 0, 0), {{862, 20}, 150, false}},
        {"near the right edge", {topPanel}, QRectF(1890, 0, 24, 28), {{1614, 20}, 288, false}},
        {"near the left edge", {topPanel}, QRectF(4, 0, 24, 28), {{6, 20}, 10, false}},
        // Above an icon in a bottom panel, the arrow pointing down at it.
        {"bottom panel", {bottomPanel}, QRectF(1000, 1044, 24, 36), {{862, 962}, 150, true}},
        {"bottom panel, right edge", {bottomPanel}, QRectF(1890, 1044, 24, 36), {{1614, 962}, 288, true}},
        {"pointer in a bottom panel", {bottomPanel}, QRectF(1012, 1062, 0, 0), {{862, 962}, 150, true}},
        // The icon's own screen bounds the bubble, not the first one.
        {"second screen, left edge", {topPanel, right}, QRectF(1922, 0, 24, 24), {{1926, 16}, 8, false}},
        {"second screen, right edge", {topPanel, right}, QRectF(3190, 0, 10, 24), {{2894, 16}, 301, false}},
        // No icon, or one on no screen: the top-right corner of the first screen, arrow centred.
        {"no frame", {topPanel, right}, std::nullopt, {{1620, 20}, std::nullopt, false}},
        {"no frame, bottom panel", {bottomPanel}, std::nullopt, {{1620, -8}, std::nullopt, false}},
        {"icon on no screen", {topPanel}, QRectF(5000, 5000, 24, 24), {{1620, 20}, std::nullopt, false}},
        {"no screens", {}, QRectF(1000, 0, 24, 28), {{0, 0}, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BubblePlacement got = bubblePlacement(c.icon, size, c.screens);
        EXPECT_EQ(got.origin, c.expected.origin);
        EXPECT_EQ(got.arrowX, c.expected.arrowX);
        EXPECT_EQ(got.arrowDown, c.expected.arrowDown);
    }
}

TEST(BubbleTest, OutlineIsARoundedRectangleWithACurvedArrow) {
    using S = OutlineStep;
    const Outline expected = {
        {S::move, {11, 0}, {}},
        {S::line, {91, 0}, {}},
        {S::quad, {100, -7}, {97.5, 0}},
        {S::quad, {109, 0}, {102.5, 0}},
        {S::line, {189, 0}, {}},
        {S::corner, {200, 11}, {200, 0}},
        {S::line, {200, 39}, {}},
        {S::corner, {189, 50}, {200, 50}},
        {S::line, {11, 50}, {}},
        {S::corner, {0, 39}, {0, 50}},
        {S::line, {0, 11}, {}},
        {S::corner, {11, 0}, {0, 0}},
        {S::close, {}, {}},
    };
    EXPECT_EQ(bubbleOutline(QRectF(0, 0, 200, 50), std::nullopt), expected);
    EXPECT_EQ(svgPath(expected), "M 11 0 L 91 0 Q 97.5 0 100 -7 Q 102.5 0 109 0 L 189 0 A 11 11 0 0 1 200 11 "
                                 "L 200 39 A 11 11 0 0 1 189 50 L 11 50 A 11 11 0 0 1 0 39 L 0 11 "
                                 "A 11 11 0 0 1 11 0 Z");
}

TEST(BubbleTest, ArrowFollowsTheIconButKeepsClearOfTheCorners) {
    // The arrow position counts from the window's edge, 14 left of the outline's own.
    const struct {
        std::optional<qreal> arrowX;
        qreal centre;
    } cases[] = {{std::nullopt, 100}, {50, 36}, {34, 20}, {20, 20}, {-40, 20}, {194, 180}, {300, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrowX ? *c.arrowX : -1);
        const Outline up = bubbleOutline(QRectF(0, 0, 200, 50), c.arrowX);
        EXPECT_EQ(up[1].to, QPointF(c.centre - 9, 0));
        EXPECT_EQ(up[2].to, QPointF(c.centre, -7));
        EXPECT_EQ(up[2].via, QPointF(c.centre - 2.5, 0));
        EXPECT_EQ(up[3].via, QPointF(c.centre + 2.5, 0));
        EXPECT_EQ(up[3].to, QPointF(c.centre + 9, 0));
        // Pointing down: the same outline upside down.
        const Outline down = bubbleOutline(QRectF(0, 0, 200, 50), c.arrowX, true);
        ASSERT_EQ(down.size(), up.size());
        const auto flipped = [](QPointF p) { return QPointF(p.x(), 50 - p.y()); };
        for (std::size_t i = 0; i + 1 < up.size(); ++i) {
            EXPECT_EQ(down[i].kind, up[i].kind);
            EXPECT_EQ(down[i].to, flipped(up[i].to)) << i;
            if (up[i].kind == OutlineStep::quad || up[i].kind == OutlineStep::corner) {
                EXPECT_EQ(down[i].via, flipped(up[i].via)) << i;
            }
        }
        EXPECT_EQ(down.back().kind, OutlineStep::close);
    }
}

TEST(BubbleTest, DrawnOutlinesHaveRoundCornersAndTheArrowOutside) {
    const QRectF r(14, 21, 200, 50);
    const QPainterPath up = painterPath(bubbleOutline(r, std::nullopt));
    EXPECT_EQ(up.boundingRect(), QRectF(14, 14, 200, 57));
    EXPECT_TRUE(up.contains(QPointF(114, 16))); // the arrow above the rectangle
    EXPECT_FALSE(up.contains(QPointF(15, 22))); // cut corners, all four
    EXPECT_FALSE(up.contains(QPointF(213, 22)));
    EXPECT_FALSE(up.contains(QPointF(15, 70)));
    EXPECT_FALSE(up.contains(QPointF(213, 70)));
    EXPECT_TRUE(up.contains(QPointF(18, 25))); // inside the rounding
    EXPECT_TRUE(up.contains(QPointF(210, 67)));

    const QPainterPath down = painterPath(bubbleOutline(r, std::nullopt, true));
    EXPECT_EQ(down.boundingRect(), QRectF(14, 21, 200, 57));
    EXPECT_TRUE(down.contains(QPointF(114, 76)));
    EXPECT_FALSE(down.contains(QPointF(15, 22)));
    EXPECT_FALSE(down.contains(QPointF(213, 70)));
    // The SVG form turns the other way round the mirrored corners.
    EXPECT_TRUE(svgPath(bubbleOutline(r, std::nullopt, true)).contains("A 11 11 0 0 0 214 60"));
}

} // namespace
} // namespace varnel::ui
