#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/ChartGeometry.h"
#include "ui/models/MenuItemsModel.h"

namespace varnel::ui {

// One watched device's card: its state in words and colour, and its recent signal drawn against the
// current location's threshold. A card whose device has gone reads as empty until its row is removed.
class SignalCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString kindSymbol READ kindSymbol NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString signalText READ signalText NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString pauseSymbol READ pauseSymbol NOTIFY changed)
    Q_PROPERTY(QString pauseHelp READ pauseHelp NOTIFY changed)
    Q_PROPERTY(QString editSymbol READ editSymbol CONSTANT)
    Q_PROPERTY(QString editHelp READ editHelp CONSTANT)
    // The two buttons' names for a screen reader: their help and the device, "Pause Work iPhone".
    Q_PROPERTY(QString pauseName READ pauseName NOTIFY changed)
    Q_PROPERTY(QString editName READ editName NOTIFY changed)
    Q_PROPERTY(qreal chartOpacity READ chartOpacity NOTIFY changed)
    // The chart's size in points, set by the view; the paths below are drawn for it.
    Q_PROPERTY(qreal chartWidth READ chartWidth WRITE setChartWidth NOTIFY changed)
    Q_PROPERTY(qreal chartHeight READ chartHeight WRITE setChartHeight NOTIFY changed)
    Q_PROPERTY(QString linePath READ linePath NOTIFY changed)
    Q_PROPERTY(QString areaPath READ areaPath NOTIFY changed)
    Q_PROPERTY(QString thresholdPath READ thresholdPath NOTIFY changed)
    Q_PROPERTY(varnel::ui::MenuItemsModel* editMenu READ editMenu CONSTANT)
    Q_PROPERTY(varnel::ui::MenuItemsModel* contextMenu READ contextMenu CONSTANT)
  public:
    SignalCardModel(Core& core, Uuid device, int window, QObject* parent = nullptr);

    const Uuid& device() const { return id_; }

    QString label() const;
    QString kindSymbol() const;
    QString statusText() const;
    QString signalText() const;
    QColor color() const;
    bool paused() const;
    QString pauseSymbol() const;
    QString pauseHelp() const;
    QString editSymbol() const { return QStringLiteral("pencil"); }
    QString editHelp() const { return QStringLiteral("Edit"); }
    QString pauseName() const {
        return (paused() ? QStringLiteral("Resume") : QStringLiteral("Pause")) + u' ' + label();
    }
    QString editName() const { return editHelp() + u' ' + label(); }
    qreal chartOpacity() const { return paused() ? 0.35 : 1.0; }

    qreal chartWidth() const { return chartSize_.width(); }
    qreal chartHeight() const { return chartSize_.height(); }
    void setChartWidth(qreal width);
    void setChartHeight(qreal height);

    // The samples drawn, and the paths that draw them.
    std::vector<ChartPoint> points() const;
    QString linePath() const;
    QString areaPath() const;
    QString thresholdPath() const;

    MenuItemsModel* editMenu() const { return editMenu_; }
    MenuItemsModel* contextMenu() const { return contextMenu_; }

    Q_INVOKABLE void togglePause();
    void refresh();

  signals:
    void changed();

  private:
    const TrackedDevice* tracked() const;
    ChartScale scale() const { return ChartScale(window_, chartSize_); }

    Core& core_;
    Uuid id_;
    int window_;
    QSizeF chartSize_;
    MenuItemsModel* editMenu_;
    MenuItemsModel* contextMenu_;
};

} // namespace varnel::ui
