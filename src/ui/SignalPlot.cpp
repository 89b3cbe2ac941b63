#include "ui/SignalPlot.h"

#include <cmath>
#include <vector>

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>

#include "ui/Theme.h"
#include "ui/models/Kept.h"

namespace varnel::ui {

namespace {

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

} // namespace

SignalPlot::SignalPlot(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Over an opaque backdrop the chart hides all under it.
    connect(this, &QQuickPaintedItem::fillColorChanged, this,
            [this] { setOpaquePainting(fillColor().alpha() == 255); });
}

void SignalPlot::setCard(SignalCardModel* card) {
    if (card == card_) return;
    disconnect(follows_);
    card_ = card;
    if (card_) follows_ = connect(card_, &SignalCardModel::chartChanged, this, [this] { update(); });
    update();
    emit cardChanged();
}

void SignalPlot::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged();
}

void SignalPlot::setRuleColor(const QColor& color) {
    if (color == ruleColor_) return;
    ruleColor_ = color;
    update();
    emit ruleColorChanged();
}

void SignalPlot::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

void SignalPlot::paint(QPainter* painter) {
    if (!card_) return;
    const QSizeF chart = size().shrunkBy({bleed(), bleed(), bleed(), bleed()});
    if (chart.isEmpty()) return;
    const ChartScale scale(card_->window(), chart);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(bleed(), bleed());

    const Theme& theme = Theme::shared();
    QLinearGradient fade(0, 0, 0, chart.height());
    fade.setColorAt(0, theme.alpha(color_, 0.35));
    fade.setColorAt(1, theme.alpha(color_, 0.02));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fade);
    painter->drawPath(scale.area(card_->points()));

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color_, 1.5, Qt::SolidLine, Qt::SquareCap));
    const std::vector<QLineF> line = pieces(scale.line(card_->points()));
    painter->drawLines(line.data(), int(line.size()));

    painter->drawImage(ruleAt_, rule(scale, chart));
}

const QImage& SignalPlot::rule(const ChartScale& scale, QSizeF chart) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (!keep(ruleOf_, std::tuple(card_->threshold(), chart, ruleColor_, ratio))) return rule_;
    // A strip across the chart holding the rule and its caps, a pixel beyond the chart at either end.
    const qreal y = scale.y(card_->threshold());
    ruleAt_ = QPointF(-1, std::floor(y) - 1);
    rule_ = QImage((QSizeF(chart.width() + 2, 3) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    rule_.setDevicePixelRatio(ratio);
    rule_.fill(Qt::transparent);
    QPainter strip(&rule_);
    strip.setRenderHint(QPainter::Antialiasing);
    strip.translate(-ruleAt_);
    QPen pen(ruleColor_, 1, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setDashPattern({4, 3});
    strip.setPen(pen);
    strip.drawPath(scale.rule(card_->threshold()));
    return rule_;
}

} // namespace varnel::ui
