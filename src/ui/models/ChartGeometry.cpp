#include "ui/models/ChartGeometry.h"

#include <algorithm>
#include <iterator>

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
    const int shift = window - int(kept);
    for (std::size_t i = 0; i < kept; ++i)
        if (const auto& sample = history[first + i]) points.push_back({int(i) + shift, *sample});
    return points;
}

double ChartScale::x(int position) const {
    if (window_ < 2) return size_.width();
    return size_.width() * position / (window_ - 1);
}

double ChartScale::y(int dbm) const {
    const int clipped = std::clamp(dbm, lowestDbm, highestDbm);
    return size_.height() * (highestDbm - clipped) / double(highestDbm - lowestDbm);
}

namespace {

// The stretches of samples with none missing between them, each of at least two samples: a gap in the
// history is a gap in the chart, never a line across a time without readings.
template <typename Each> void forEachStretch(const std::vector<ChartPoint>& points, Each each) {
    std::size_t first = 0;
    for (std::size_t i = 1; i <= points.size(); ++i) {
        if (i < points.size() && points[i].x == points[i - 1].x + 1) continue;
        if (i - first >= 2) each(points.begin() + std::ptrdiff_t(first), points.begin() + std::ptrdiff_t(i));
        first = i;
    }
}

} // namespace

QString ChartScale::line(const std::vector<ChartPoint>& points) const {
    QString path;
    forEachStretch(points, [&](auto begin, auto end) {
        for (auto p = begin; p != end; ++p)
            path += QLatin1String(path.isEmpty() ? "" : " ") + QLatin1String(p == begin ? "M " : "L ") +
                    at(x(p->x), y(p->dbm));
    });
    return path;
}

QString ChartScale::area(const std::vector<ChartPoint>& points) const {
    const double bottom = y(lowestDbm);
    QString path;
    forEachStretch(points, [&](auto begin, auto end) {
        if (!path.isEmpty()) path += QLatin1Char(' ');
        path += QLatin1String("M ") + at(x(begin->x), bottom);
        for (auto p = begin; p != end; ++p)
            path += QLatin1String(" L ") + at(x(p->x), y(p->dbm));
        path += QLatin1String(" L ") + at(x(std::prev(end)->x), bottom) + QLatin1String(" Z");
    });
    return path;
}

QString ChartScale::rule(int dbm) const {
    return QLatin1String("M ") + at(0, y(dbm)) + QLatin1String(" L ") + at(size_.width(), y(dbm));
}

} // namespace varnel::ui
