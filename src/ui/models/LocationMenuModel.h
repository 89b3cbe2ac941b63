/*
 * Gives QML the text and rows of one pop-up menu. The title and symbol are read from the engine's
 * current mode at each call and are not stored as properties here, so a binding learns of another
 * mode through changed() alone. The rows are in a MenuItemsModel of their own, whose pointer is
 * constant and can be bound once.
 */
#pragma once

#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "engine/Core.h"
#include "ui/models/MenuItemsModel.h"

namespace varnel::ui {

// The location row: the current location as a pop-up menu of all locations and their commands.
class LocationMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's model")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString help READ help CONSTANT)
    Q_PROPERTY(varnel::ui::MenuItemsModel* items READ items CONSTANT)
  public:
    explicit LocationMenuModel(Core& core, QObject* parent = nullptr);

    QString heading() const { return QStringLiteral("Location"); }
    QString title() const { return QString::fromStdString(core_.mode().name); }
    QString symbol() const { return QString::fromStdString(core_.mode().symbol()); }
    QString help() const { return QStringLiteral("Each location has its own range and timing"); }
    MenuItemsModel* items() const { return items_; }

    std::vector<MenuEntry> entries() const;
    void refresh();

  signals:
    void changed();

  private:
    // Held by reference: the engine has to outlive this model, since title() and symbol() read it
    // whenever a view asks.
    Core& core_;
    MenuItemsModel* items_;
    std::pair<QString, QString> shown_;
};

} // namespace varnel::ui
