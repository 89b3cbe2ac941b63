#include "ui/ChartTape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include "ui/Theme.h"

namespace varnel::ui {
namespace {

// The line's width and how far its square caps reach past a sample, in points.
constexpr qreal lineWidth = 1.5;
constexpr qreal capReach = lineWidth / 2;
// Columns the tape holds beyond the picture: the window slides this far before the tape is moved back.
constexpr int slack = 32;

// The path's straight pieces, a run of equal samples as one. Drawn one by one they cost the raster engine a
// fifth of the same path with joins, which a wide pen's stroke works out at every sample; at this width
// square caps close the joins.
std::vector<QLineF> pieces(const QPainterPath& path) {
    std::vector<QLineF> lines;
    for (int i = 1; i < path.elementCount(); ++i) {
        if (!path.elementAt(i).isLineTo()) continue;
        const QLineF piece(path.elementAt(i - 1), path.elementAt(i));
        if (!lines.empty() && lines.back().p2() == piece.p1() && lines.back().dy() == 0 && piece.dy() == 0)
            lines.back().setP2(piece.p2());
        else
            lines.push_back(piece);
    }
    return lines;
}

// How many places `now` moved `before` along: the smallest k for which every sample of `before` from place k
// on is in `now` k places further left, and every other sample of `now` is past the last of them. -1 if
// `now` is not `before` moved along.
int movedBy(const std::vector<ChartPoint>& before, const std::vector<ChartPoint>& now, int window) {
    for (int k = 0; k < window; ++k) {
        auto kept = std::lower_bound(before.begin(), before.end(), k,
                                     [](const ChartPoint& p, int x) { return p.x < x; });
        auto n = now.begin();
        bool same = true;
        for (; same && kept != before.end(); ++kept, ++n)
            same = n != now.end() && n->x == kept->x - k && n->dbm == kept->dbm;
        if (same && (n == now.end() || n->x > window - 1 - k)) return k;
    }
    return -1;
}

int devicePixels(qreal points, qreal ratio) {
    return int(std::lround(points * ratio));
}

} // namespace

double ChartTape::sampleX(const ChartPoint& point) const {
    return first_ + look_.ratio * ChartScale(look_.window, look_.chart).x(point.x);
}

QSize ChartTape::pictureSize() const {
    return {devicePixels(look_.chart.width() + 2 * look_.bleed, look_.ratio),
            devicePixels(look_.chart.height() + 2 * look_.bleed, look_.ratio)};
}

QRect ChartTape::shown() const {
    return {QPoint(int(std::lround(first_)) - devicePixels(look_.bleed, look_.ratio), 0), pictureSize()};
}

int ChartTape::hiddenLeft() const {
    return std::max(0, devicePixels(look_.bleed, look_.ratio) - int(std::ceil(look_.ratio * capReach)));
}

void ChartTape::show(const ChartLook& look, const std::vector<ChartPoint>& points) {
    painted_ = 0;
    const bool sameLook = look == look_ && !tape_.isNull();
    look_ = look;
    const int moved = sameLook ? movedBy(points_, points, look.window) : -1;
    if (moved < 0) return repaint(points);
    if (moved == 0) return;
    // The samples kept stay where they are on the tape, and the window slides over them.
    first_ += moved * look_.ratio * ChartScale(look_.window, look_.chart).x(1);
    const QRect window = shown();
    if (window.right() >= tape_.width()) moveTapeLeft(window.left());
    // From the last place the old picture had: its caps and the area's edge change when the line goes on.
    const double lastKept = sampleX({look_.window - 1 - moved, 0});
    paintFrom(int(std::floor(lastKept - look_.ratio * capReach)) - 2, points);
    points_ = points;
}

void ChartTape::repaint(const std::vector<ChartPoint>& points) {
    first_ = devicePixels(look_.bleed, look_.ratio);
    tape_ =
        QImage(pictureSize() + QSize(slack, 0),
               look_.backdrop.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    tape_.fill(look_.backdrop);
    paintFrom(0, points);
    points_ = points;
}

void ChartTape::moveTapeLeft(int columns) {
    columns = std::min(columns, tape_.width());
    const int kept = tape_.width() - columns;
    const std::size_t bytes = std::size_t(tape_.depth() / 8);
    for (int y = 0; y < tape_.height(); ++y) {
        uchar* row = tape_.scanLine(y);
        std::memmove(row, row + std::size_t(columns) * bytes, std::size_t(kept) * bytes);
    }
    first_ -= columns;
    // What the window has not reached yet is backdrop until a sample is painted there.
    QPainter painter(&tape_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(kept, 0, tape_.width() - kept, tape_.height()), look_.backdrop);
}

void ChartTape::paintFrom(int column, const std::vector<ChartPoint>& points) {
    // Past the window the tape is backdrop: nothing is painted there.
    column = std::max(0, column);
    const QRect repainted(column, 0, shown().right() + 1 - column, tape_.height());
    if (repainted.isEmpty()) return;
    painted_ += long(repainted.width()) * repainted.height();
    QPainter painter(&tape_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(repainted, look_.backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(repainted);

    // Only the samples whose pieces reach the repainted columns: those in them, and the one before, whose
    // piece reaches in. The pieces of any earlier one end short of them.
    const double reach = look_.ratio * capReach + 2;
    auto from = points.begin();
    for (auto p = points.begin(); p != points.end() && sampleX(*p) + reach < column; ++p)
        from = p;
    const std::vector<ChartPoint> drawn(from, points.end());

    const ChartScale scale(look_.window, look_.chart);
    painter.translate(first_, look_.ratio * look_.bleed);
    painter.scale(look_.ratio, look_.ratio);
    // The area without antialiasing: its only slanted edge lies under the line, which covers it, and its
    // smoothed edges cost the raster engine three times the rest of the chart.
    const Theme& theme = Theme::shared();
    QLinearGradient fade(0, 0, 0, look_.chart.height());
    fade.setColorAt(0, theme.alpha(look_.color, 0.35));
    fade.setColorAt(1, theme.alpha(look_.color, 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fade);
    painter.drawPath(scale.area(drawn));

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look_.color, lineWidth, Qt::SolidLine, Qt::SquareCap));
    const std::vector<QLineF> line = pieces(scale.line(drawn));
    painter.drawLines(line.data(), int(line.size()));
}

QImage ChartTape::picture() const {
    if (tape_.isNull()) return {};
    QImage picture = tape_.copy(shown());
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, hiddenLeft(), picture.height()), look_.backdrop);
    return picture;
}

void ChartTape::drawOn(QPainter& painter) const {
    if (tape_.isNull()) return;
    const QRect source = shown().adjusted(hiddenLeft(), 0, 0, 0);
    painter.drawImage(QRectF(QPointF(hiddenLeft(), 0) / look_.ratio, QSizeF(source.size()) / look_.ratio),
                      tape_, source);
}

} // namespace varnel::ui
