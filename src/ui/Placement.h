#pragma once

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace varnel::ui {

// One screen: its whole area and the part windows may use (without the desktop's panels).
struct ScreenArea {
    QRectF geometry;
    QRectF available;
};

// The desktop's screens, the primary one first.
std::vector<ScreenArea> desktopScreens();

// The screen an icon is on: the first that holds its centre, else the first it touches, else the first.
// Nothing when there are no screens.
std::optional<ScreenArea> screenOf(const QRectF& icon, const std::vector<ScreenArea>& screens);

// Where a window of `size` opening from the tray icon at `icon` goes (top-left corner). `icon` is the icon's
// frame, or a point (an empty rectangle) where the pointer was when only that is known, or nothing. The
// window is centred on the icon, 6 points inside the screen's usable area at either side; it hangs under an
// icon in the upper half of its screen and stands above one in the lower half. With no icon it goes to the
// top-right corner of the primary screen's usable area. `primary` is the first screen of `screens`.
QPointF panelPosition(std::optional<QRectF> icon, QSizeF size, const std::vector<ScreenArea>& screens);

// A window already at `current` moves to `wanted` only when that is more than half a point away.
bool worthMoving(QPointF current, QPointF wanted);

} // namespace varnel::ui
