#pragma once

#include <tuple>

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/Kept.h"

namespace varnel::ui {

// The round button that switches low power sampling on and off.
class LowPowerButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    // What a screen reader calls the switch; whether it is on is its checked state.
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QColor symbolColor READ symbolColor NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY changed)
  public:
    explicit LowPowerButtonModel(Core& core, QObject* parent = nullptr) : QObject(parent), core_(core) {}

    QString symbol() const { return QStringLiteral("leaf.fill"); }
    bool active() const { return core_.lowPowerActive(); }
    QString help() const;
    QString name() const { return QStringLiteral("Low power"); }
    QColor symbolColor() const;
    QColor fillColor() const;

    Q_INVOKABLE void toggle() { core_.toggleLowPower(); }
    void refresh() {
        if (keep(shown_, std::tuple(active(), help(), symbolColor(), fillColor()))) emit changed();
    }

  signals:
    void changed();

  private:
    Core& core_;
    std::tuple<bool, QString, QColor, QColor> shown_;
};

} // namespace varnel::ui
