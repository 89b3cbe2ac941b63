#include "ui/Placement.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace varnel::ui {
namespace {

constexpr qreal margin = 6;

// Centred on x, then kept `margin` inside the usable area; the right edge wins when both cannot hold.
qreal centredX(qreal centre, qreal width, const QRectF& area) {
    qreal x = centre - 0.5 * width;
    if (x <= area.left() + margin) x = area.left() + margin;
    return std::min(area.right() - width - margin, x);
}

} // namespace

std::vector<ScreenArea> desktopScreens() {
    std::vector<ScreenArea> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) areas.push_back({primary->geometry(), primary->availableGeometry()});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.push_back({screen->geometry(), screen->availableGeometry()});
    return areas;
}

std::optional<ScreenArea> screenOf(const QRectF& icon, const std::vector<ScreenArea>& screens) {
    if (screens.empty()) return std::nullopt;
    for (const auto& screen : screens)
        if (screen.geometry.contains(icon.center())) return screen;
    for (const auto& screen : screens)
        if (screen.geometry.intersects(icon)) return screen;
    return screens.front();
}

QPointF panelPosition(std::optional<QRectF> icon, QSizeF size, const std::vector<ScreenArea>& screens) {
    if (screens.empty()) return {0, 0};
    if (!icon) {
        const QRectF& area = screens.front().available;
        return {area.right() - size.width() - margin, area.top()};
    }
    const ScreenArea screen = *screenOf(*icon, screens);
    const QRectF& area = screen.available;
    const qreal x = centredX(icon->center().x(), size.width(), area);
    // A panel at the top of the screen: hang under the icon; one at the bottom: stand above it. The usable
    // area keeps the window off the desktop's own panel when all we know is where the pointer was.
    const bool upper = icon->center().y() < screen.geometry.center().y();
    const qreal y =
        upper ? std::max(icon->bottom(), area.top()) : std::min(icon->top(), area.bottom()) - size.height();
    return {x, y};
}

bool worthMoving(QPointF current, QPointF wanted) {
    return std::abs(current.x() - wanted.x()) > 0.5 || std::abs(current.y() - wanted.y()) > 0.5;
}

} // namespace varnel::ui
