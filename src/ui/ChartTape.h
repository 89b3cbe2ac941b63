#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSizeF>

#include "ui/models/ChartGeometry.h"

class QPainter;

namespace varnel::ui {

// How a chart looks: everything but its samples.
struct ChartLook {
    QSizeF chart;    // the plotted area, in points
    qreal bleed = 0; // what the picture reaches beyond it on every side, in points
    qreal ratio = 1; // device pixels per point
    int window = 0;  // samples across the chart
    QColor color;    // the line, and the area's fade
    QColor backdrop; // what shows where nothing is drawn
    bool operator==(const ChartLook&) const = default;
};

// A chart's area and line, kept on a strip of device pixels wider than the chart. A tick moves every sample
// one place to the left; on the tape that is the chart's window sliding one place to the right, so only the
// newest piece is painted: a full repaint costs the raster engine several times as much, and more the
// longer the history. The window lands on whole pixels, so the chart moves in whole pixels and each sample
// is within half a pixel of its place; the pixels are those a full repaint at that offset gives, to within
// a few levels of smoothing where a piece was clipped.
class ChartTape {
  public:
    // Brings the tape to `points` (as `chartPoints` gives them), painting only what they added to those of
    // the last call; anything else (a new look, samples that are not the last ones moved along) repaints
    // it whole.
    void show(const ChartLook& look, const std::vector<ChartPoint>& points);

    // Draws the picture at the chart's place: `painter` in points, at the top left of the bleed.
    void drawOn(QPainter& painter) const;

    // The picture as drawOn draws it, in device pixels.
    QImage picture() const;
    // How many device pixels `show` painted last time.
    long painted() const { return painted_; }

  private:
    // Where a sample is on the tape, in device pixels.
    double sampleX(const ChartPoint& point) const;
    QSize pictureSize() const;
    // The tape's part that is the picture.
    QRect shown() const;
    // The picture's columns left of the oldest sample's cap: the tape still holds the samples that went out
    // of the window there, which are not shown.
    int hiddenLeft() const;
    void repaint(const std::vector<ChartPoint>& points);
    void paintFrom(int column, const std::vector<ChartPoint>& points);
    void moveTapeLeft(int columns);

    ChartLook look_;
    QImage tape_;
    // The tape column of the oldest place, where a full repaint puts it: the window's left edge is there,
    // rounded, less the bleed.
    double first_ = 0;
    std::vector<ChartPoint> points_;
    long painted_ = 0;
};

} // namespace varnel::ui
