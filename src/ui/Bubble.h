#pragma once

#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "ui/Placement.h"

namespace varnel::ui {

// The welcome-back bubble's measures, in points. Its window keeps room for the drop shadow on every side;
// the outline is drawn inside that room and its arrow stands out of the outline's rectangle.
inline constexpr qreal bubbleShadowRoom = 14;
inline constexpr qreal bubbleArrowHeight = 7;

// Where the bubble window goes for an icon.
struct BubblePlacement {
    QPointF origin;              // the window's top-left corner
    std::optional<qreal> arrowX; // the arrow tip, from the window's left edge; nothing centres the arrow
    bool arrowDown = false;      // the arrow on the bottom edge, pointing at an icon below the bubble
    bool operator==(const BubblePlacement&) const = default;
};

// The bubble window of `size` for the tray icon at `icon` (its frame, or a point where the pointer was, or
// nothing; see panelPosition). It is centred on the icon, 6 points inside the usable area at either side,
// with the arrow tip 6 points past the icon's edge: under an icon in the upper half of its screen, above one
// in the lower half. An icon on no screen, or no icon, puts it at the top-right corner of the first screen's
// usable area with a centred arrow; no screens at all, at the origin.
BubblePlacement bubblePlacement(std::optional<QRectF> icon, QSizeF size,
                                const std::vector<ScreenArea>& screens);

// One step of an outline: a move, a straight line, a quadratic curve through `via`, a rounded corner
// (radius `bubbleCornerRadius`, tangent to the lines that meet at `via`), or the close.
struct OutlineStep {
    enum Kind { move, line, quad, corner, close };
    Kind kind;
    QPointF to;
    QPointF via;
    bool operator==(const OutlineStep&) const = default;
};
using Outline = std::vector<OutlineStep>;

inline constexpr qreal bubbleCornerRadius = 11;

// The bubble's outline in the rectangle `r`: rounded corners and an arrow of height `bubbleArrowHeight`
// standing out of the top edge (of the bottom edge when `arrowDown`). `arrowX` is the arrow tip measured
// from the bubble window's left edge, which lies `bubbleShadowRoom` left of `r`'s coordinates' origin;
// nothing centres the arrow. The arrow keeps 20 points from either end of the edge.
Outline bubbleOutline(const QRectF& r, std::optional<qreal> arrowX, bool arrowDown = false);

QPainterPath painterPath(const Outline& outline);
// The SVG path data of the outline ("M 11 0 L ..."), for Qt Quick Shapes.
QString svgPath(const Outline& outline);

} // namespace varnel::ui
