#pragma once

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
//
// The card shows what it took at its last refresh and tells only what differs since: readings arrive several
// times a second, and each notification costs the view a redraw. The signal figure moves with every reading,
// so it is taken once a tick, or at once when a command changed the device.
class SignalCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString kindSymbol READ kindSymbol NOTIFY kindSymbolChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString signalText READ signalText NOTIFY signalTextChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(QString pauseSymbol READ pauseSymbol NOTIFY pausedChanged)
    Q_PROPERTY(QString pauseHelp READ pauseHelp NOTIFY pausedChanged)
    Q_PROPERTY(QString editSymbol READ editSymbol CONSTANT)
    Q_PROPERTY(QString editHelp READ editHelp CONSTANT)
    // The two buttons' names for a screen reader: their help and the device, "Pause Work iPhone".
    Q_PROPERTY(QString pauseName READ pauseName NOTIFY pauseNameChanged)
    Q_PROPERTY(QString editName READ editName NOTIFY labelChanged)
    Q_PROPERTY(qreal chartOpacity READ chartOpacity NOTIFY pausedChanged)
    Q_PROPERTY(varnel::ui::MenuItemsModel* editMenu READ editMenu CONSTANT)
    Q_PROPERTY(varnel::ui::MenuItemsModel* contextMenu READ contextMenu CONSTANT)
  public:
    SignalCardModel(Core& core, Uuid device, int window, QObject* parent = nullptr);

    const Uuid& device() const { return id_; }

    QString label() const { return shown_.label; }
    QString kindSymbol() const { return shown_.kindSymbol; }
    QString statusText() const { return shown_.status; }
    QString signalText() const { return shown_.signal; }
    QColor color() const { return shown_.color; }
    bool paused() const { return shown_.paused; }
    QString pauseSymbol() const;
    QString pauseHelp() const;
    QString editSymbol() const { return QStringLiteral("pencil"); }
    QString editHelp() const { return QStringLiteral("Edit"); }
    QString pauseName() const {
        return (paused() ? QStringLiteral("Resume") : QStringLiteral("Pause")) + u' ' + label();
    }
    QString editName() const { return editHelp() + u' ' + label(); }
    qreal chartOpacity() const { return paused() ? 0.35 : 1.0; }

    // What the chart draws: the samples of the last `window` ticks, and the threshold's rule.
    int window() const { return window_; }
    const std::vector<ChartPoint>& points() const { return shown_.points; }
    int threshold() const { return shown_.threshold; }

    MenuItemsModel* editMenu() const { return editMenu_; }
    MenuItemsModel* contextMenu() const { return contextMenu_; }

    Q_INVOKABLE void togglePause();
    void refresh();

  signals:
    void labelChanged();
    void kindSymbolChanged();
    void statusTextChanged();
    void signalTextChanged();
    void colorChanged();
    void pausedChanged();
    void pauseNameChanged();
    // The samples or the threshold.
    void chartChanged();

  private:
    struct Shown {
        QString label, kindSymbol, status, signal;
        QColor color;
        bool paused = false;
        std::vector<ChartPoint> points;
        int threshold = 0;
    };

    const TrackedDevice* tracked() const;
    // What the card shows now; the signal figure is `signal`, as taken before.
    Shown take(QString signal) const;
    QString signalNow() const;

    Core& core_;
    Uuid id_;
    int window_;
    MenuItemsModel* editMenu_;
    MenuItemsModel* contextMenu_;
    Shown shown_;
    // The tick at which the signal figure was taken.
    long signalTick_;
};

} // namespace varnel::ui
