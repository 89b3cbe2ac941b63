#include "ui/Bubble.h"

#include <QtMath>
#include <algorithm>

namespace varnel::ui {
namespace {

constexpr qreal margin = 6;
// The window reaches this far over the icon's edge; the arrow tip, at the window's shadow room, then stands
// 6 points clear of the icon.
constexpr qreal overlap = 8;
constexpr qreal arrowHalfWidth = 9;
constexpr qreal arrowBend = 2.5;   // the arrow's control points, from its centre
constexpr qreal arrowFromEnd = 20; // the arrow never reaches into a rounded corner

qreal centredX(qreal centre, qreal width, const QRectF& area) {
    qreal x = centre - 0.5 * width;
    if (x <= area.left() + margin) x = area.left() + margin;
    return std::min(area.right() - width - margin, x);
}

bool touches(const QRectF& icon, const ScreenArea& screen) {
    return screen.geometry.contains(icon.center()) || screen.geometry.intersects(icon);
}

// How a path turns at `via` when it comes from `from` and goes on to `to`: positive for clockwise on screen.
qreal turn(QPointF from, QPointF via, QPointF to) {
    const QPointF in = via - from, out = to - via;
    return in.x() * out.y() - in.y() * out.x();
}

QString number(qreal v) {
    return QString::number(v, 'g', 12);
}

} // namespace

BubblePlacement bubblePlacement(std::optional<QRectF> icon, QSizeF size,
                                const std::vector<ScreenArea>& screens) {
    if (screens.empty()) return {};
    std::optional<ScreenArea> screen;
    if (icon) screen = screenOf(*icon, screens);
    if (!screen || !touches(*icon, *screen)) {
        const QRectF& area = screens.front().available;
        return {{area.right() - size.width(), area.top() - overlap}, std::nullopt, false};
    }
    const QRectF& area = screen->available;
    const qreal x = centredX(icon->center().x(), size.width(), area);
    // Under an icon at the top of the screen, above one at the bottom. The usable area keeps the bubble off
    // the desktop's panel when all we know is where the pointer was.
    const bool upper = icon->center().y() < screen->geometry.center().y();
    const qreal y = upper ? std::max(icon->bottom(), area.top()) - overlap
                          : std::min(icon->top(), area.bottom()) + overlap - size.height();
    return {{x, y}, icon->center().x() - x, !upper};
}

Outline bubbleOutline(const QRectF& r, std::optional<qreal> arrowX, bool arrowDown) {
    constexpr qreal k = bubbleCornerRadius;
    qreal a = arrowX ? *arrowX - bubbleShadowRoom : r.center().x();
    a = std::max(a, r.left() + arrowFromEnd);
    a = std::min(a, r.right() - arrowFromEnd);
    const qreal left = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
    using S = OutlineStep;
    Outline outline = {
        {S::move, {left + k, top}, {}},
        {S::line, {a - arrowHalfWidth, top}, {}},
        {S::quad, {a, top - bubbleArrowHeight}, {a - arrowBend, top}},
        {S::quad, {a + arrowHalfWidth, top}, {a + arrowBend, top}},
        {S::line, {right - k, top}, {}},
        {S::corner, {right, top + k}, {right, top}},
        {S::line, {right, bottom - k}, {}},
        {S::corner, {right - k, bottom}, {right, bottom}},
        {S::line, {left + k, bottom}, {}},
        {S::corner, {left, bottom - k}, {left, bottom}},
        {S::line, {left, top + k}, {}},
        {S::corner, {left + k, top}, {left, top}},
        {S::close, {}, {}},
    };
    if (arrowDown) {
        const auto mirror = [&](QPointF& p) { p.setY(top + bottom - p.y()); };
        for (S& step : outline) {
            if (step.kind == S::close) continue;
            mirror(step.to);
            if (step.kind == S::quad || step.kind == S::corner) mirror(step.via);
        }
    }
    return outline;
}

QPainterPath painterPath(const Outline& outline) {
    constexpr qreal k = bubbleCornerRadius;
    QPainterPath path;
    for (const OutlineStep& step : outline) {
        switch (step.kind) {
        case OutlineStep::move:
            path.moveTo(step.to);
            break;
        case OutlineStep::line:
            path.lineTo(step.to);
            break;
        case OutlineStep::quad:
            path.quadTo(step.via, step.to);
            break;
        case OutlineStep::corner: {
            // A quarter circle whose centre lies one radius in from both tangent points.
            const QPointF from = path.currentPosition();
            const QPointF centre = from + (step.to - step.via);
            const qreal start = qRadiansToDegrees(std::atan2(centre.y() - from.y(), from.x() - centre.x()));
            path.arcTo(QRectF(centre - QPointF(k, k), QSizeF(2 * k, 2 * k)), start,
                       turn(from, step.via, step.to) > 0 ? -90 : 90);
            break;
        }
        case OutlineStep::close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

QString svgPath(const Outline& outline) {
    const auto point = [](QPointF p) { return number(p.x()) + QLatin1Char(' ') + number(p.y()); };
    QStringList parts;
    QPointF at;
    for (const OutlineStep& step : outline) {
        switch (step.kind) {
        case OutlineStep::move:
            parts << QStringLiteral("M ") + point(step.to);
            break;
        case OutlineStep::line:
            parts << QStringLiteral("L ") + point(step.to);
            break;
        case OutlineStep::quad:
            parts << QStringLiteral("Q %1 %2").arg(point(step.via), point(step.to));
            break;
        case OutlineStep::corner:
            parts << QStringLiteral("A %1 %1 0 0 %2 %3")
                         .arg(number(bubbleCornerRadius),
                              turn(at, step.via, step.to) > 0 ? QStringLiteral("1") : QStringLiteral("0"),
                              point(step.to));
            break;
        case OutlineStep::close:
            parts << QStringLiteral("Z");
            break;
        }
        if (step.kind != OutlineStep::close) at = step.to;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace varnel::ui
