#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QSizeF>

namespace varnel::ui {

// One plotted sample: x from 0 to window - 1 (newest at the right), the signal in dBm.
struct ChartPoint {
    int x = 0;
    int dbm = 0;
    bool operator==(const ChartPoint&) const = default;
};

// The last `window` samples of a history (oldest first), drawn right-aligned so the newest sample is at
// x = window - 1; missing samples are left out, and the chart breaks there.
std::vector<ChartPoint> chartPoints(const std::deque<std::optional<int>>& history, int window);

// A chart of `size` whose x runs 0 ... window - 1 and y -100 ... -35 dBm; values outside are drawn at the
// edge, the scale never changes.
class ChartScale {
  public:
    static constexpr int lowestDbm = -100, highestDbm = -35;

    ChartScale(int window, QSizeF size) : window_(window), size_(size) {}

    double x(int position) const;
    double y(int dbm) const;

    // The line through the points, the area under it down to -100 dBm, and a horizontal rule across the
    // chart. Each stretch of samples without a gap is drawn on its own; a lone sample between gaps draws
    // nothing, as in a line.
    QPainterPath line(const std::vector<ChartPoint>& points) const;
    QPainterPath area(const std::vector<ChartPoint>& points) const;
    QPainterPath rule(int dbm) const;

  private:
    int window_;
    QSizeF size_;
};

} // namespace varnel::ui
