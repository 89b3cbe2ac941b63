#pragma once

#include <tuple>

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/Kept.h"

namespace varnel::ui {

// The panel's header: the protection state at a glance.
class HeaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QColor symbolColor READ symbolColor NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool lowPower READ lowPower NOTIFY changed)
    Q_PROPERTY(QString lowPowerSymbol READ lowPowerSymbol CONSTANT)
  public:
    explicit HeaderModel(const Core& core, QObject* parent = nullptr) : QObject(parent), core_(core) {}

    // The status image: its symbol, and its colour (the text colour for a template image).
    QString symbol() const;
    QColor symbolColor() const;
    // The colour of the protection state, behind the image.
    QColor statusColor() const;
    QString title() const;
    // Under the title: "Low power" while low power is in force, else the status line's detail, else the
    // product name.
    QString detail() const;
    // Whether the detail is the low power label, drawn with `lowPowerSymbol`.
    bool lowPower() const { return core_.lowPowerActive(); }
    QString lowPowerSymbol() const { return QStringLiteral("leaf.fill"); }

    void refresh() {
        if (keep(shown_, std::tuple(symbol(), symbolColor(), statusColor(), title(), detail(), lowPower())))
            emit changed();
    }

  signals:
    void changed();

  private:
    const Core& core_;
    std::tuple<QString, QColor, QColor, QString, QString, bool> shown_;
};

} // namespace varnel::ui
