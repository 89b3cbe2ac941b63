/*
 * Paints the chart of a signal card in a Qt Quick item. The setters and the card's chartChanged
 * signal only call update(), and paint() later reads the card's window, points and threshold
 * afresh. The tape draws first; the dashed rule then goes over it from a cached image.
 */
#include "ui/SignalPlot.h"

#include <cmath>

#include <QPainter>
#include <QPen>
#include <QQuickWindow>

#include "ui/models/Kept.h"

namespace varnel::ui {

SignalPlot::SignalPlot(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Over an opaque backdrop the chart hides all under it.
    connect(this, &QQuickPaintedItem::fillColorChanged, this,
            [this] { setOpaquePainting(fillColor().alpha() == 255); });
}

void SignalPlot::setCard(SignalCardModel* card) {
    if (card == card_) return;
    // Without this the previous card would go on asking for repaints.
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
    // An item of 104 by 64 holds a chart of 100 by 60.
    const QSizeF chart = size().shrunkBy({bleed(), bleed(), bleed(), bleed()});
    if (chart.isEmpty()) return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    tape_.show({chart, bleed(), ratio, card_->window(), color_, fillColor()}, card_->points());
    tape_.drawOn(*painter);
    painter->translate(bleed(), bleed());
    // drawImage() takes the position by reference, so it sees the `ruleAt_` that rule() may set
    // while the arguments are evaluated.
    painter->drawImage(ruleAt_, rule(ChartScale(card_->window(), chart), chart));
}

const QImage& SignalPlot::rule(const ChartScale& scale, QSizeF chart) {
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (!keep(ruleOf_, std::tuple(card_->threshold(), chart, ruleColor_, ratio))) return rule_;
    // A strip across the chart holding the rule and its caps, a pixel beyond the chart at either end.
    const qreal y = scale.y(card_->threshold());
    // For y = 30.4 the strip covers 29 to 32, and the rule, one wide, 29.9 to 30.9.
    ruleAt_ = QPointF(-1, std::floor(y) - 1);
    rule_ = QImage((QSizeF(chart.width() + 2, 3) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    rule_.setDevicePixelRatio(ratio);
    rule_.fill(Qt::transparent);
    QPainter strip(&rule_);
    strip.setRenderHint(QPainter::Antialiasing);
    strip.translate(-ruleAt_);
    QPen pen(ruleColor_, 1, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    // The square caps lengthen each dash from 4 to 5 and narrow each gap from 3 to 2.
    pen.setDashPattern({4, 3});
    strip.setPen(pen);
    strip.drawPath(scale.rule(card_->threshold()));
    return rule_;
}

} // namespace varnel::ui
