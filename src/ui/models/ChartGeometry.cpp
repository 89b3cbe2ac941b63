/*
 * Maps signal samples to chart positions and writes them as SVG path data. chartPoints() picks and
 * places the samples, and ChartScale turns these into coordinates for the line, the area and the
 * rules.
 */
#include "ui/models/ChartGeometry.h"

#include <algorithm>

namespace varnel::ui {
namespace {

QString number(double value) {
    return QString::number(value, 'f', 2);
}

QString at(double x, double y) {
    return number(x) + QLatin1Char(' ') + number(y);
}

} // namespace

std::vector<ChartPoint> chartPoints(const std::deque<std::optional<int>>& history, int window) {
    std::vector<ChartPoint> points;
    if (window <= 0) return points;
    const std::size_t kept = std::min(history.size(), std::size_t(window));
    const std::size_t first = history.size() - kept;
    // Three samples in a window of 5 give a shift of 2, so they land at x 2, 3 and 4.
    const int shift = window - int(kept);
    for (std::size_t i = 0; i < kept; ++i)
        if (const auto& sample = history[first + i]) points.push_back({int(i) + shift, *sample});
    return points;
}

double ChartScale::x(int position) const {
    // A window of one would divide by zero below.
    if (window_ < 2) return size_.width();
    return size_.width() * position / (window_ - 1);
}

double ChartScale::y(int dbm) const {
    const int clipped = std::clamp(dbm, lowestDbm, highestDbm);
    // SVG's y grows downwards, so the strongest signal is at 0: at height 130, -48 dBm gives 130 ×
    // 13 / 65 = 26.
    return size_.height() * (highestDbm - clipped) / double(highestDbm - lowestDbm);
}

QString ChartScale::line(const std::vector<ChartPoint>& points) const {
    if (points.size() < 2) return {};
    QString path;
    for (const ChartPoint& p : points)
        path += QLatin1String(path.isEmpty() ? "M " : " L ") + at(x(p.x), y(p.dbm));
    return path;
}

QString ChartScale::area(const std::vector<ChartPoint>& points) const {
    if (points.size() < 2) return {};
    const double bottom = y(lowestDbm);
    QString path = QLatin1String("M ") + at(x(points.front().x), bottom);
    for (const ChartPoint& p : points)
        path += QLatin1String(" L ") + at(x(p.x), y(p.dbm));
    // Z closes the shape along the bottom edge, back to below the first point.
    return path + QLatin1String(" L ") + at(x(points.back().x), bottom) + QLatin1String(" Z");
}

QString ChartScale::rule(int dbm) const {
    return QLatin1String("M ") + at(0, y(dbm)) + QLatin1String(" L ") + at(size_.width(), y(dbm));
}

} // namespace varnel::ui
