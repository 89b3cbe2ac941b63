/*
 * Turns a signal history into points, and the points into paths in the chart's own coordinates.
 * chartPoints picks and places the samples, ChartScale maps a position and a dBm value onto the
 * chart's size, and line and area share one walk over the unbroken stretches, so both break at the
 * same gaps.
 */
#include "ui/models/ChartGeometry.h"

#include <algorithm>
#include <iterator>

namespace varnel::ui {

std::vector<ChartPoint> chartPoints(const std::deque<std::optional<int>>& history, int window) {
    std::vector<ChartPoint> points;
    if (window <= 0) return points;
    const std::size_t kept = std::min(history.size(), std::size_t(window));
    const std::size_t first = history.size() - kept;
    // A history shorter than the window is pushed right: 10 samples in a window of 60 give a shift
    // of 50 and land on x 50 to 59.
    const int shift = window - int(kept);
    for (std::size_t i = 0; i < kept; ++i)
        if (const auto& sample = history[first + i]) points.push_back({int(i) + shift, *sample});
    return points;
}

double ChartScale::x(int position) const {
    // A window of one position would divide by zero below; its sample goes to the right edge,
    // where the newest belongs.
    if (window_ < 2) return size_.width();
    return size_.width() * position / (window_ - 1);
}

double ChartScale::y(int dbm) const {
    const int clipped = std::clamp(dbm, lowestDbm, highestDbm);
    // Painter y grows downwards, so -35 dBm maps to 0 and -100 dBm to the full height.
    return size_.height() * (highestDbm - clipped) / double(highestDbm - lowestDbm);
}

namespace {

// The stretches of samples with none missing between them, each of at least two samples: a gap in the
// history is a gap in the chart, never a line across a time without readings.
template <typename Each> void forEachStretch(const std::vector<ChartPoint>& points, Each each) {
    std::size_t first = 0;
    // Runs one past the last point so that the final stretch is closed too: x 3, 4, 5, 8 yields 3
    // to 5 and drops the lone 8.
    for (std::size_t i = 1; i <= points.size(); ++i) {
        if (i < points.size() && points[i].x == points[i - 1].x + 1) continue;
        if (i - first >= 2) each(points.begin() + std::ptrdiff_t(first), points.begin() + std::ptrdiff_t(i));
        first = i;
    }
}

} // namespace

QPainterPath ChartScale::line(const std::vector<ChartPoint>& points) const {
    QPainterPath path;
    forEachStretch(points, [&](auto begin, auto end) {
        path.moveTo(x(begin->x), y(begin->dbm));
        for (auto p = std::next(begin); p != end; ++p)
            path.lineTo(x(p->x), y(p->dbm));
    });
    return path;
}

QPainterPath ChartScale::area(const std::vector<ChartPoint>& points) const {
    const double bottom = y(lowestDbm);
    QPainterPath path;
    forEachStretch(points, [&](auto begin, auto end) {
        path.moveTo(x(begin->x), bottom);
        for (auto p = begin; p != end; ++p)
            path.lineTo(x(p->x), y(p->dbm));
        path.lineTo(x(std::prev(end)->x), bottom);
        path.closeSubpath();
    });
    return path;
}

QPainterPath ChartScale::rule(int dbm) const {
    QPainterPath path;
    path.moveTo(0, y(dbm));
    path.lineTo(size_.width(), y(dbm));
    return path;
}

} // namespace varnel::ui
