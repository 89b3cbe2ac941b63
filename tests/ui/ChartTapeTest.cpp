// A chart kept on a tape: tick after tick it paints only its newest piece, yet shows what a whole repaint of
// the same samples shows, through gaps, ticks that bring two samples, changed samples, new colours and the
// tape being moved back.
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>

#include <gtest/gtest.h>

#include "ui/ChartTape.h"

namespace varnel::ui {
namespace {

// The first column where the two pictures differ, from `from` on, or -1. The raster engine clips a piece
// to the columns it repaints, which can move its smoothed edge by a few levels: that is no difference.
int firstDifference(const QImage& a, const QImage& b, int from) {
    if (a.size() != b.size()) return 0;
    const auto near = [](int u, int v) { return std::abs(u - v) <= 4; };
    for (int x = from; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (!near(qRed(p), qRed(q)) || !near(qGreen(p), qGreen(q)) || !near(qBlue(p), qBlue(q)) ||
                !near(qAlpha(p), qAlpha(q)))
                return x;
        }
    return -1;
}

struct Case {
    const char* name;
    qreal ratio;
    int window;
    qreal step; // points between samples: with `ratio`, whole pixels, so any offset is a whole repaint's
    QColor backdrop;
};

TEST(ChartTapeTest, EachTickPaintsItsNewPieceAndShowsWhatAWholeRepaintShows) {
    const Case cases[] = {
        {"one pixel a point, opaque", 1, 60, 2, QColor(0xf4, 0xf4, 0xf6)},
        {"two pixels a point, see-through", 2, 40, 1.5, Qt::transparent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartLook look{
            QSizeF(c.step * (c.window - 1), 42), 2, c.ratio, c.window, QColor(0x30, 0x80, 0xe0), c.backdrop};
        ChartTape tape;
        std::deque<std::optional<int>> history;
        unsigned noise = 7;
        for (int tick = 0; tick < 160; ++tick) {
            // A signal wandering near and far (past the chart's edges too), with gaps of one and of several.
            noise = noise * 1103515245u + 12345u;
            const int wander = -40 - int((noise >> 16) % 70);
            history.push_back(tick % 23 == 5 || (tick > 70 && tick < 76) ? std::nullopt
                                                                         : std::optional<int>(wander));
            if (tick % 17 == 3) history.push_back(wander + 2); // two samples in one tick
            if (tick == 90) history[history.size() - 9] = -99; // a sample already shown changes
            if (tick == 120) look.color = QColor(0xe0, 0x60, 0x30);
            const auto points = chartPoints(history, c.window);
            tape.show(look, points);

            ChartTape whole;
            whole.show(look, points);
            // Left of the oldest sample the tape shows the line it came by; from its cap on, the same pixels.
            const int from = int(std::lround(look.bleed * c.ratio)) + int(std::ceil(0.75 * c.ratio)) + 1;
            ASSERT_EQ(firstDifference(tape.picture(), whole.picture(), from), -1) << "tick " << tick;

            const QImage picture = tape.picture();
            const bool appended = tick > 0 && tick != 90 && tick != 120 && tick % 17 != 3;
            if (appended) {
                EXPECT_LE(tape.painted(), long(picture.width()) * picture.height() / 8)
                    << "tick " << tick << ": a tick paints its new piece, not the chart";
            }
        }
    }
}

} // namespace
} // namespace varnel::ui
