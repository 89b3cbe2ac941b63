#pragma once

#include <tuple>

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "ui/ChartTape.h"
#include "ui/models/SignalCardModel.h"

namespace varnel::ui {

// A card's chart: the area under its recent signal in a fading gradient, the line over it, and the
// threshold's dashed rule. Painted from the card's numbers, and again only when they, the size or the
// colours change: the history moves once a tick, and then only its newest piece is painted (ChartTape). The
// item reaches `bleed` beyond the chart on every side: the caps of the line and of the rule's dashes stand
// out of the chart, and a painted item clips at its edge.
class SignalPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(varnel::ui::SignalCardModel* card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor ruleColor READ ruleColor WRITE setRuleColor NOTIFY ruleColorChanged)
    Q_PROPERTY(qreal bleed READ bleed CONSTANT)
  public:
    explicit SignalPlot(QQuickItem* parent = nullptr);

    SignalCardModel* card() const { return card_; }
    void setCard(SignalCardModel* card);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor ruleColor() const { return ruleColor_; }
    void setRuleColor(const QColor& color);
    static constexpr qreal bleed() { return 2; }

    void paint(QPainter* painter) override;

  signals:
    void cardChanged();
    void colorChanged();
    void ruleColorChanged();

  protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

  private:
    // The threshold's rule for `chart` as drawn last: a dashed line costs the raster engine as much as the
    // rest of the chart, and it moves only with the threshold, the size and its colour.
    const QImage& rule(const ChartScale& scale, QSizeF chart);

    QPointer<SignalCardModel> card_;
    ChartTape tape_;
    QMetaObject::Connection follows_;
    QColor color_, ruleColor_;
    QImage rule_;
    QPointF ruleAt_;
    std::tuple<int, QSizeF, QColor, qreal> ruleOf_;
};

} // namespace varnel::ui
